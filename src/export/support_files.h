#pragma once
// The support files: the two sibling scripts and the two arrow pictures. They live in
// the base directory. A build-tree program finds them beside its executable, where the
// build copies them. The packaged program carries them inside itself, as Qt resources
// under kPackagedSupportPrefix, and unpacks them at start into a directory of its own.
// Their list, kSupportFiles, is generated from ZEV_SUPPORT_FILES in cmake/SupportFiles.cmake.

#include <filesystem>
#include <string_view>

#include "export/support_file_list.h"

namespace zev::sibling_tools {

inline constexpr std::string_view kPackagedSupportPrefix = ":/zev-support/";

// The directory that holds the support files: the one they were unpacked into while an
// UnpackedSupportFiles lives, otherwise the directory of the running executable.
// Throws zev::Error when the executable's own path cannot be found.
std::filesystem::path base_directory();

// Support files copied out of `source_prefix` (a Qt resource prefix such as
// kPackagedSupportPrefix, or a folder path ending in '/') into a new directory in the
// temporary folder ($TMPDIR or /tmp, %TEMP% on Windows) that only its owner can open, so
// that no other user can swap the scripts that the program runs. While it lives, that
// directory is the base directory; it is removed with everything in it when the object
// goes. One at a time.
class UnpackedSupportFiles {
 public:
  // Throws zev::Error naming the file and the cause when a file cannot be read or written.
  explicit UnpackedSupportFiles(std::string_view source_prefix);
  ~UnpackedSupportFiles();
  UnpackedSupportFiles(const UnpackedSupportFiles&) = delete;
  UnpackedSupportFiles& operator=(const UnpackedSupportFiles&) = delete;

  const std::filesystem::path& directory() const { return directory_; }

 private:
  std::filesystem::path directory_;
};

// Whether this program carries its support files, that is, runs as the packaged program.
bool runs_packaged();

}  // namespace zev::sibling_tools
