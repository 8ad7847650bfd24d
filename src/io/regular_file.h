#pragma once
// Reading a whole file that must be a regular file of bounded size (a picture, a design
// file). Anything else is refused before it is read: a FIFO would block the reader, a
// device such as /dev/zero would never end, a folder holds no content.

#include <QByteArray>
#include <QFile>
#include <QtGlobal>
#include <filesystem>
#include <string>

namespace zev::io {

// The content of `path` (a symlink is followed), at most `max_bytes` long. Throws
// zev::Error "cannot read <what> "<path>": <cause>" for a missing file, a folder, a FIFO,
// a device or a socket, a file that cannot be opened or read, and a longer file. `what`
// names the role of the file in messages: "picture" or "design file".
QByteArray read_regular_file(const std::string& path, qint64 max_bytes, const std::string& what);

// Why something of `type` is refused where a regular file was expected: "it is a folder,
// not a picture file", "the file does not exist". `what` names the file's role: "picture",
// "design file", "regular".
std::string not_a_regular_file(std::filesystem::file_type type, const std::string& what);

// Opens `file` on `path` for reading, refused in the same cases.
void open_regular_file(QFile& file, const std::string& path, qint64 max_bytes,
                       const std::string& what);

}  // namespace zev::io
