#pragma once
// The name of an exported set's picture files, shared by the editor's "Create Set" and
// zev-render's --set.

#include <string>

namespace zev::io {

// The set name exactly as typed, "_", the column count (1, 2 or 3) and ".png"; the
// result is used as a path, so a name with a folder part writes into that folder.
std::string set_file_name(const std::string& set_name, int columns);

}  // namespace zev::io
