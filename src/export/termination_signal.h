#pragma once
// The one platform-specific piece of the launcher: how a child that did not exit but was
// ended by the system is described.

#include <string>

namespace zev::sibling_tools {

// "signal 9 (Killed)" on POSIX systems, where `code` is the signal that ended the child;
// elsewhere the code that the system reported for the crash.
std::string termination_signal_text(int code);

}  // namespace zev::sibling_tools
