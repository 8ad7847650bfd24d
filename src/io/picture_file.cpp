#include "io/picture_file.h"

#include "io/file_stream.h"
#include "io/picture_limits.h"
#include "io/regular_file.h"
#include "render/error.h"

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

render::Picture decode_picture_file(const std::string& path, FileDigest* digest) {
  QFile file;
  open_regular_file(file, path, allocation_limit_bytes(), "picture");
  FileDigester digester;
  FileStream content(file, digest != nullptr ? &digester : nullptr);
  render::Picture picture = decode_picture(content, path);
  if (!content.finish()) {
    throw Error("cannot read picture \"" + path + "\": the file cannot be read (" +
                content.failure().toStdString() + ")");
  }
  if (digest != nullptr) {
    *digest = digester.result();
  }
  return picture;
}

}  // namespace zev::io
