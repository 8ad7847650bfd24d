#include "io/picture_file.h"

#include "io/picture_limits.h"
#include "io/regular_file.h"

namespace zev::io {

QByteArray read_picture_file(const std::string& path) {
  return read_regular_file(path, allocation_limit_bytes(), "picture");
}

FileDigest digest_picture_file(const std::string& path) {
  constexpr qint64 kPieceBytes = qint64{1} << 20;
  FileDigester digester;
  read_regular_file_in_pieces(path, allocation_limit_bytes(), "picture", kPieceBytes,
                              [&](const QByteArray& piece) { digester.add(piece); });
  return digester.result();
}

}  // namespace zev::io
