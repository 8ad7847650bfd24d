/*
 * Joins the parts of a set's file name and checks set names byte by byte, without decoding UTF-8.
 */
#include "io/set_file_name.h"

namespace zev::io {

const char* const kSetNameRule =
    "A set name may hold letters, digits, spaces and most punctuation, up to 100 bytes: "
    "100 plain letters or digits, fewer with accented letters or other scripts, which take "
    "two to four bytes each. It may not hold / \\ < > : \" | ? * or control characters, may "
    "not begin or end with a space, and may not be \".\" or \"..\".";

std::string set_file_name(const std::string& set_name, int columns) {
  return set_name + "_" + std::to_string(columns) + ".png";
}

bool is_allowed_set_name(std::string_view set_name) {
  // The empty test must come first, because front() and back() need at least one character.
  if (set_name.empty() || set_name.size() > kMaxSetNameBytes || set_name == "." ||
      set_name == ".." || set_name.front() == ' ' || set_name.back() == ' ') {
    return false;
  }
  for (const char c : set_name) {
    // Where char is signed, bytes from 0x80 up would be negative and count as control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F ||
        std::string_view("/\\<>:\"|?*").find(c) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

}  // namespace zev::io
