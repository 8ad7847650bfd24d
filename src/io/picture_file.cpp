/*
 * Bounds every way of getting at a picture file by the allocation limit in force at the call.
 * Reading and comparing pass straight to the regular-file helpers, while digesting and decoding
 * open the file and pull it through a FileStream, which can feed a digester on the way. Refusals
 * raised here end in a single throw.
 */
#include "io/picture_file.h"

#include "io/file_stream.h"
#include "io/picture_limits.h"
#include "io/regular_file.h"
#include "base/error.h"
#include "base/in_quotes.h"

namespace zev::io {

QByteArray read_picture_file(const std::string& path) {
  return read_regular_file(path, allocation_limit_bytes(), "picture");
}

bool picture_file_holds(const std::string& path, const QByteArray& bytes) {
  return regular_file_holds(path, bytes, allocation_limit_bytes(), "picture");
}

namespace {

void open_picture_file(QFile& file, const std::string& path) {
  open_regular_file(file, path, allocation_limit_bytes(), "picture");
}

// Reads what is left of the file into the digest, failing as reading it whole would.
void finish_reading(FileStream& content, const std::string& path) {
  if (!content.finish()) {
    refuse_picture(path, "the file cannot be read (" + content.failure().toStdString() + ")");
  }
}

}  // namespace

void refuse_picture(const std::string& path, const std::string& cause) {
  throw Error("cannot read picture " + in_quotes(path) + ": " + cause);
}

void refuse_too_large(const std::string& path, qint64 width, qint64 height) {
  refuse_picture(path, "the picture is too large (" + std::to_string(width) + " x " +
                           std::to_string(height) + " pixels)");
}

FileDigest digest_picture_file(const std::string& path) {
  QFile file;
  open_picture_file(file, path);
  FileDigester digester;
  FileStream content(file, &digester);
  finish_reading(content, path);
  return digester.result();
}

render::Picture decode_picture_file(const std::string& path, FileDigest* digest) {
  QFile file;
  open_picture_file(file, path);
  FileDigester digester;
  FileStream content(file, digest != nullptr ? &digester : nullptr);
  render::Picture picture = decode_picture(content, path);
  // A decoder may stop before the end of the file; the rest must still pass through the stream, or
  // the digest would miss trailing bytes and a late read error would go unnoticed.
  finish_reading(content, path);
  // Written only after decoding and reading have succeeded, so a throw leaves the caller's digest
  // as it was.
  if (digest != nullptr) {
    *digest = digester.result();
  }
  return picture;
}

}  // namespace zev::io
