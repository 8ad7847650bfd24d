#pragma once
// The sibling tools: Python scripts in the base directory, run as child processes. The
// program hands a tool nothing but the script path, waits for it and looks only at
// its exit status.

#include <functional>
#include <iostream>
#include <string_view>

class QProcess;

namespace zev::sibling_tools {

inline constexpr std::string_view kSetWidgetScript = "badgeboard.py";
inline constexpr std::string_view kDdsScript = "badgepress.py";

// Returns once the started `child` has ended; it runs on the event thread.
using ChildWait = std::function<void(QProcess& child)>;

// Runs `python <base directory>/<script_name>`: "python" is looked up on the search
// path, the script path is passed as one argument without a shell, and the child
// inherits the working directory, the environment and the standard streams. Blocks
// until the child ends, without a time limit, in `wait` (the window's own wait, which
// keeps it painted) or, without one, in a plain blocking wait. An exit status other than 0 writes
// one line on `out`, "Error running <script_name>: " and a description naming the command and the
// status. Returns whether the child ended with status 0. Throws zev::Error, writing nothing on
// `out`, when the child cannot be started.
bool run_sibling_tool(std::string_view script_name, std::ostream& out = std::cout,
                      const ChildWait& wait = {});

}  // namespace zev::sibling_tools
