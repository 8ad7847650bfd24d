#pragma once
// The file calls whose portable forms are not enough: opening a path for reading without
// blocking on a FIFO or touching a device, and creating a file whose content is on disk
// before it is given its final name. The one place with platform-specific code in io/.

#include <QByteArray>
#include <QFile>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace zev::io {

struct OpenResult {
  std::filesystem::file_type type = std::filesystem::file_type::none;
  std::string failure;  // why a regular file could not be opened; empty when it is open
};

// Whether `path` names something, a symlink followed. Only a path that names nothing is
// false: no such file or folder, or a part of it that is a file and not a folder. A path
// that cannot be looked up names something that cannot be reached (a folder without
// search permission, a symlink loop, a path too long, an input/output error, a NUL
// character, which no file name holds): true, and reading it fails with the reason.
bool names_something(const std::string& path);

// Opens `file` on `path` (following a symlink) for reading when it names a regular file.
// Anything else is left unopened and reported by its type; a path that names nothing has
// type not_found, one that cannot be reached type unknown and the reason in `failure`.
OpenResult open_for_reading(QFile& file, const std::string& path);

// Creates the file `path`, which must not exist yet (file_exists otherwise), holding
// `bytes`, flushed to the disk. It gets `permissions` when given, else the permissions of
// a new file (0666 less the umask). On failure nothing is left at `path`. A path holding
// a NUL character gives invalid_argument.
std::error_code create_file(const std::string& path, const QByteArray& bytes,
                            std::optional<std::filesystem::perms> permissions);

}  // namespace zev::io
