/*
 * Opens a path, rejects whatever is not a regular file within the size limit, and turns each
 * refusal into a thrown Error. read_regular_file goes through open_regular_file, so both apply the
 * same checks in the same order: type, then opening, then size. Content is read only once all
 * three have passed.
 */
#include "io/regular_file.h"

#include <QFile>

#include "base/error.h"
#include "base/in_quotes.h"
#include "platform/platform.h"

namespace zev::io {

std::string not_a_regular_file(std::filesystem::file_type type, const std::string& what) {
  using std::filesystem::file_type;
  // Keeps "design file" from becoming "a design file file", while "picture" becomes "a picture
  // file". The length test comes first because size() - 5 would wrap around for a shorter text and
  // compare would throw.
  const bool ends_in_file = what.size() >= 5 && what.compare(what.size() - 5, 5, " file") == 0;
  const std::string expected = "a " + what + (ends_in_file ? "" : " file");
  switch (type) {
    case file_type::not_found:
      return "the file does not exist";
    case file_type::directory:
      return "it is a folder, not " + expected;
    case file_type::fifo:
      return "it is a named pipe (FIFO), not " + expected;
    case file_type::character:
    case file_type::block:
      return "it is a device, not " + expected;
    case file_type::socket:
      return "it is a socket, not " + expected;
    default:
      return "it is not " + expected;
  }
}

namespace {

// Shortens only exact multiples of 1048576, so the limit shown is never rounded: 2097152 gives "2
// MB", 1500000 gives "1500000 bytes".
std::string size_text(qint64 bytes) {
  return bytes >= (qint64{1} << 20) && bytes % (qint64{1} << 20) == 0
             ? std::to_string(bytes >> 20) + " MB"
             : std::to_string(bytes) + " bytes";
}

[[noreturn]] void fail(const std::string& path, const std::string& what, const std::string& cause) {
  throw Error("cannot read " + what + " " + in_quotes(path) + ": " + cause);
}

void check_read(const QFile& file, const std::string& path, const std::string& what) {
  if (file.error() != QFileDevice::NoError) {
    fail(path, what, "the file cannot be read (" + file.errorString().toStdString() + ")");
  }
}

}  // namespace

void open_regular_file(QFile& file, const std::string& path, qint64 max_bytes,
                       const std::string& what) {
  const platform::OpenResult opened = platform::open_for_reading(file, path);
  // `failure` has two meanings, told apart by the type: here the path could not be reached, below
  // a regular file could not be opened.
  if (opened.type != std::filesystem::file_type::regular) {
    fail(path, what,
         opened.failure.empty() ? not_a_regular_file(opened.type, what)
                                : "it cannot be reached (" + opened.failure + ")");
  }
  if (!opened.failure.empty()) {
    fail(path, what, "it cannot be opened (" + opened.failure + ")");
  }
  if (file.size() > max_bytes) {
    fail(path, what, "the file is larger than " + size_text(max_bytes));
  }
}

QByteArray read_regular_file(const std::string& path, qint64 max_bytes, const std::string& what) {
  QFile file;
  open_regular_file(file, path, max_bytes, what);
  // The size measured now bounds the read, also when the file grows meanwhile.
  const QByteArray bytes = file.read(file.size());
  // An empty array may come from an empty file or a failed read; only the file's error state tells
  // which.
  check_read(file, path, what);
  return bytes;
}

}  // namespace zev::io
