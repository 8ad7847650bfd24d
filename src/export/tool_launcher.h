#pragma once
// The sibling tools: Python scripts in the base directory, run as child processes. The
// program hands a tool nothing but the script path and waits for it. It looks at its exit
// status and, for the DDS script alone, at what it writes on standard error, so that the
// window can give the script's own reason for a failure.

#include <functional>
#include <iostream>
#include <string>
#include <string_view>

#include "base/error.h"
#include "export/kept_errors.h"

class QProcess;

namespace zev::sibling_tools {

inline constexpr std::string_view kSetWidgetScript = "badgeboard.py";
inline constexpr std::string_view kDdsScript = "badgepress.py";

// Returns once the started `child` has ended; it runs on the event thread.
using ChildWait = std::function<void(QProcess& child)>;

// A tool that could not be started, so that nothing of it ran.
class ToolNotStarted : public Error {
 public:
  ToolNotStarted(const std::string& message, bool interpreter_missing)
      : Error(message), interpreter_missing_(interpreter_missing) {}
  // No "python" was found on the search path.
  bool interpreter_missing() const { return interpreter_missing_; }

 private:
  bool interpreter_missing_;
};

struct ToolRun {
  bool succeeded = false;
  // How a failed run ended: "status 1", or "signal 9 (Killed)" for a child that the
  // system ended. Empty when it succeeded.
  std::string ending;
  // What it wrote on standard error, when that was read.
  KeptErrors errors;
};

// Runs `python <base directory>/<script_name>`: "python" is looked up on the search
// path, the script path is passed as one argument without a shell, and the child
// inherits the working directory, the environment and the standard streams. Blocks
// until the child ends, without a time limit, in `wait` (the window's own wait, which
// keeps it painted) or, without one, in a plain blocking wait. An exit status other than 0
// writes one line on `out`, "Error running <script_name>: " and a description naming the
// command and the status. Returns whether the child ended with status 0. Throws
// ToolNotStarted, writing nothing on `out`, when the child cannot be started.
bool run_sibling_tool(std::string_view script_name, std::ostream& out = std::cout,
                      const ChildWait& wait = {});

// The same run, but the child's standard error is read while it runs: every byte is
// copied to `err` as it comes, so that the terminal shows it as before, and its first
// lines are kept in the result.
ToolRun run_sibling_tool_reading_errors(std::string_view script_name, std::ostream& out,
                                        std::ostream& err, const ChildWait& wait = {});

}  // namespace zev::sibling_tools
