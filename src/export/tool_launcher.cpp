#include "export/tool_launcher.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "export/support_files.h"
#include "platform/platform.h"
#include "base/error.h"

namespace zev::sibling_tools {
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

std::string failure_description(const Command& command, const QProcess& child) {
  const std::string start = "Command '" + command_text(command) + "'";
  if (child.exitStatus() == QProcess::CrashExit) {
    return start + " died with " + platform::crash_text(child.exitCode()) + ".";
  }
  return start + " returned non-zero exit status " + std::to_string(child.exitCode()) + ".";
}

// The path as Qt hands it to the child; refused when Qt's text could not reproduce its
// bytes, so that no other file than the script is ever run.
QString argument_of(const std::filesystem::path& script, const Command& command) {
  const std::string text = platform::utf8_of(script);
  const QString argument = QString::fromStdString(text);
  if (argument.toStdString() != text) {
    throw Error("cannot start " + command_text(command) +
                ": the script path is not text in the system's encoding");
  }
  return argument;
}

}  // namespace

bool run_sibling_tool(std::string_view script_name, std::ostream& out, const ChildWait& wait) {
  const std::filesystem::path script = base_directory() / script_name;
  const Command command = {"python", platform::utf8_of(script)};
  const QString script_argument = argument_of(script, command);
  QProcess child;
  // Nothing is piped: the child writes to and reads from the program's own streams.
  child.setProcessChannelMode(QProcess::ForwardedChannels);
  child.setInputChannelMode(QProcess::ForwardedInputChannel);
  // What we wrote so far comes before anything the child writes to the same streams.
  out.flush();
  std::cout.flush();
  std::fflush(nullptr);
  // Looked up on the search path alone: on Windows the system would try the program's
  // folder and the working folder first, where a stray python.exe may lie.
  const QString python =
      QStandardPaths::findExecutable(QString::fromStdString(platform::executable_name(command[0])));
  if (python.isEmpty()) {
    throw Error("cannot start " + command_text(command) +
                ": Python 3 was not found on the search path (PATH)");
  }
  child.start(python, {script_argument});
  if (!child.waitForStarted(-1)) {
    throw Error("cannot start " + command_text(command) + ": " + child.errorString().toStdString());
  }
  if (wait) {
    wait(child);
  } else {
    child.waitForFinished(-1);
  }
  const bool succeeded = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
  if (!succeeded) {
    out << "Error running " << script_name << ": " << failure_description(command, child)
        << std::endl;
  }
  return succeeded;
}

}  // namespace zev::sibling_tools
