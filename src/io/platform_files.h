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

// Opens `file` on `path` (following a symlink) for reading when it names a regular file.
// Anything else is left unopened and reported by its type; a path that names nothing has
// type not_found.
OpenResult open_for_reading(QFile& file, const std::string& path);

// Creates the file `path`, which must not exist yet (file_exists otherwise), holding
// `bytes`, flushed to the disk. It gets `permissions` when given, else the permissions of
// a new file (0666 less the umask). On failure nothing is left at `path`.
std::error_code create_file(const std::string& path, const QByteArray& bytes,
                            std::optional<std::filesystem::perms> permissions);

}  // namespace zev::io
