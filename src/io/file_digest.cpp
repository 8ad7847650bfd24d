/*
 * Hashes content piece by piece and counts its bytes alongside, so that a digest carries both.
 */
#include "io/file_digest.h"

namespace zev::io {

void FileDigester::add(QByteArrayView piece) {
  hash_.addData(piece);
  size_ += piece.size();
}

FileDigest FileDigester::result() const {
  return {size_, hash_.result()};
}

FileDigest digest_of(const QByteArray& bytes) {
  FileDigester digester;
  digester.add(bytes);
  return digester.result();
}

}  // namespace zev::io
