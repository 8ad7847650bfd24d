#pragma once
// Test doubles for the sibling tools: a stand-in "python" command placed first on the
// search path, which records how it was started and exits with a chosen status, and
// scoped changes of the environment and the working directory. Tests run as separate
// processes, so changing them is safe; each is restored on destruction all the same.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace zev::test {

class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) {
      old_ = old;
    }
    ::setenv(name_.c_str(), value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

class ScopedWorkingDirectory {
 public:
  explicit ScopedWorkingDirectory(const std::filesystem::path& folder)
      : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~ScopedWorkingDirectory() { std::filesystem::current_path(old_); }
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

 private:
  std::filesystem::path old_;
};

inline std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A shell script named "python" in `folder`/bin, first on PATH while this lives. Each
// run overwrites `folder`/arguments (one argument per line) and `folder`/cwd, runs
// `extra_shell` (which may print or kill itself) and exits with `exit_status`.
class StandInPython {
 public:
  StandInPython(const std::filesystem::path& folder, int exit_status,
                const std::string& extra_shell = "")
      : folder_(folder),
        search_path_("PATH", (folder / "bin").string() + ":" + std::getenv("PATH")) {
    std::filesystem::create_directories(folder / "bin");
    const std::filesystem::path script = folder / "bin" / "python";
    std::ofstream(script) << "#!/bin/sh\n"
                          << "printf '%s\\n' \"$@\" > '" << (folder / "arguments").string() << "'\n"
                          << "pwd > '" << (folder / "cwd").string() << "'\n"
                          << extra_shell << "\n"
                          << "exit " << exit_status << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }

  bool ran() const { return std::filesystem::exists(folder_ / "arguments"); }

  // The arguments of the last run, one per line as the script received them.
  std::vector<std::string> arguments() const {
    std::vector<std::string> lines;
    std::istringstream in(read_text(folder_ / "arguments"));
    for (std::string line; std::getline(in, line);) {
      lines.push_back(line);
    }
    return lines;
  }

  std::filesystem::path working_directory() const {
    std::string text = read_text(folder_ / "cwd");
    return text.substr(0, text.find('\n'));
  }

 private:
  std::filesystem::path folder_;
  ScopedEnvironment search_path_;
};

}  // namespace zev::test
