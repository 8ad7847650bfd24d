#pragma once
// Opening a path for reading only when it is a regular file: the one place that knows
// how the platform does this without blocking on a FIFO or touching a device.

#include <QFile>
#include <filesystem>
#include <string>

namespace zev::io {

struct OpenResult {
  std::filesystem::file_type type = std::filesystem::file_type::none;
  std::string failure;  // why a regular file could not be opened; empty when it is open
};

// Opens `file` on `path` (following a symlink) for reading when it names a regular file.
// Anything else is left unopened and reported by its type; a path that names nothing has
// type not_found.
OpenResult open_for_reading(QFile& file, const std::string& path);

}  // namespace zev::io
