#include "export/tool_launcher.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "export/support_files.h"
#include "platform/platform.h"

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

std::string ending_of(const QProcess& child) {
  if (child.exitStatus() == QProcess::CrashExit) {
    return platform::crash_text(child.exitCode());
  }
  return "status " + std::to_string(child.exitCode());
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
    throw ToolNotStarted("cannot start " + command_text(command) +
                             ": the script path is not text in the system's encoding",
                         false);
  }
  return argument;
}

// Copies what the child writes on standard error to `err` as it comes and keeps its
// first lines.
class ErrorReader {
 public:
  ErrorReader(QProcess& child, std::ostream& err) : child_(child), err_(err) {
    QObject::connect(&child, &QProcess::readyReadStandardError, &child, [this] { take(); });
  }
  ErrorReader(const ErrorReader&) = delete;
  ErrorReader& operator=(const ErrorReader&) = delete;

  // Once the child has ended: what came after the last notice, which is all there is.
  KeptErrors finish() {
    take();
    kept_.finish();
    return kept_;
  }

 private:
  void take() {
    const QByteArray bytes = child_.readAllStandardError();
    err_.write(bytes.constData(), bytes.size());
    err_.flush();
    kept_.add(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  }

  QProcess& child_;
  std::ostream& err_;
  KeptErrors kept_;
};

ToolRun launch(std::string_view script_name, std::ostream& out, std::ostream* err,
               const ChildWait& wait) {
  const std::filesystem::path script = base_directory() / script_name;
  const Command command = {"python", platform::utf8_of(script)};
  const QString script_argument = argument_of(script, command);
  QProcess child;
  // Standard output and input are the program's own; standard error too, unless it is read.
  child.setProcessChannelMode(err != nullptr ? QProcess::ForwardedOutputChannel
                                             : QProcess::ForwardedChannels);
  child.setInputChannelMode(QProcess::ForwardedInputChannel);
  std::optional<ErrorReader> errors;
  if (err != nullptr) {
    errors.emplace(child, *err);
  }
  // What we wrote so far comes before anything the child writes to the same streams.
  out.flush();
  std::cout.flush();
  std::fflush(nullptr);
  // Looked up on the search path alone: on Windows the system would try the program's
  // folder and the working folder first, where a stray python.exe may lie.
  const QString python =
      QStandardPaths::findExecutable(QString::fromStdString(platform::executable_name(command[0])));
  if (python.isEmpty()) {
    throw ToolNotStarted(
        "cannot start " + command_text(command) +
            ": Python 3 was not found; it must be installed and on the search path (PATH)",
        true);
  }
  child.start(python, {script_argument});
  if (!child.waitForStarted(-1)) {
    throw ToolNotStarted(
        "cannot start " + command_text(command) + ": " + child.errorString().toStdString(), false);
  }
  if (wait) {
    wait(child);
  } else {
    child.waitForFinished(-1);
  }
  ToolRun run;
  if (errors) {
    run.errors = errors->finish();
  }
  run.succeeded = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
  if (!run.succeeded) {
    run.ending = ending_of(child);
    out << "Error running " << script_name << ": " << failure_description(command, child)
        << std::endl;
  }
  return run;
}

}  // namespace

bool run_sibling_tool(std::string_view script_name, std::ostream& out, const ChildWait& wait) {
  return launch(script_name, out, nullptr, wait).succeeded;
}

ToolRun run_sibling_tool_reading_errors(std::string_view script_name, std::ostream& out,
                                        std::ostream& err, const ChildWait& wait) {
  return launch(script_name, out, &err, wait);
}

}  // namespace zev::sibling_tools
