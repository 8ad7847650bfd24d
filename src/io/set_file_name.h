#pragma once
// The name of an exported set's picture files, shared by the editor's "Create Set" and
// zev-render's --set, and the rule for the set names that the editor accepts.

#include <cstddef>
#include <string>
#include <string_view>

namespace zev::io {

// The set name exactly as typed, "_", the column count (1, 2 or 3) and ".png". Callers
// check the name with is_allowed_set_name first, so the result never has a folder part.
std::string set_file_name(const std::string& set_name, int columns);

// The longest set name, in bytes of UTF-8. The longest file names made from a set are the
// mod archive "ZEV-" NAME ".zip" and the pictures and textures NAME "_1.png" / ".dds": 8
// bytes more, within the 255 bytes of a file name on Linux and macOS and the 255 UTF-16
// units on Windows (a UTF-8 text never has more UTF-16 units than bytes), with room to
// spare for the folders that Windows counts against its 260-character paths.
inline constexpr std::size_t kMaxSetNameBytes = 100;

// What a set name may hold, said for the user.
extern const char* const kSetNameRule;

// Whether `set_name` (UTF-8) may name a set: not empty, at most kMaxSetNameBytes, no folder
// separator ('/' or '\'), not "." or "..", none of the characters that Windows refuses in
// file names (<>:"|?* and the control characters, with DEL), and no space at either end.
bool is_allowed_set_name(std::string_view set_name);

}  // namespace zev::io
