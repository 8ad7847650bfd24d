#include "export/tool_launcher.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "export/support_files.h"
#include "render/error.h"

extern char** environ;

namespace zev::set_export {
namespace {

using Command = std::vector<std::string>;

// A command as a list of quoted arguments: ['python', '/opt/zev/badgeboard.py'].
std::string command_text(const Command& command) {
  std::string text = "[";
  for (const std::string& argument : command) {
    text += text.size() > 1 ? ", '" : "'";
    for (const char c : argument) {
      if (c == '\\' || c == '\'') {
        text += '\\';
      }
      text += c;
    }
    text += '\'';
  }
  return text + "]";
}

std::string failure_description(const Command& command, int wait_status) {
  const std::string start = "Command '" + command_text(command) + "'";
  if (WIFSIGNALED(wait_status)) {
    const int signal = WTERMSIG(wait_status);
    return start + " died with signal " + std::to_string(signal) + " (" + ::strsignal(signal) +
           ").";
  }
  return start + " returned non-zero exit status " + std::to_string(WEXITSTATUS(wait_status)) + ".";
}

pid_t spawn(const Command& command) {
  std::vector<char*> argv;
  for (const std::string& argument : command) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  pid_t child = 0;
  const int error = ::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ);
  if (error != 0) {
    throw Error("cannot start " + command_text(command) + ": " + std::strerror(error));
  }
  return child;
}

int wait_for(pid_t child, const Command& command) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      throw Error("cannot wait for " + command_text(command) + ": " + std::strerror(errno));
    }
  }
  return status;
}

}  // namespace

void run_sibling_tool(std::string_view script_name, std::ostream& out) {
  const Command command = {"python", (base_directory() / script_name).string()};
  // What we wrote so far comes before anything the child writes to the same streams.
  out.flush();
  std::cout.flush();
  std::fflush(nullptr);
  const int status = wait_for(spawn(command), command);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    out << "Error running " << script_name << ": " << failure_description(command, status)
        << std::endl;
  }
}

}  // namespace zev::set_export
