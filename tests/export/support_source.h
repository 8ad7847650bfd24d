#pragma once
// A folder laid out like support/, with a distinct small content per file, to unpack from.

#include <filesystem>
#include <fstream>
#include <string>

#include "export/support_files.h"

namespace zev::test {

inline std::string support_content(std::string_view file) {
  return "content of " + std::string(file) + "\n";
}

// Writes every support file under `folder`; returns the folder as an unpacking prefix.
inline std::string make_support_source(const std::filesystem::path& folder) {
  for (const std::string_view file : sibling_tools::kSupportFiles) {
    const std::filesystem::path path = folder / file;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << support_content(file);
  }
  return folder.string() + "/";
}

}  // namespace zev::test
