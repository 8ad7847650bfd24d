#pragma once
// The platform-specific pieces of export/ and the program's life: how a child that did not
// exit but was ended by the system is described, and how the program hears the signals
// that ask it to end (SIGTERM at logout or from kill, SIGINT from Ctrl+C, SIGHUP when its
// terminal goes).

#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

namespace zev::sibling_tools {

// "signal 9 (Killed)" on POSIX systems, where `code` is the signal that ended the child;
// elsewhere the code that the system reported for the crash.
std::string termination_signal_text(int code);

// While it lives, SIGTERM, SIGINT and SIGHUP no longer end the program at once: the first
// of them runs `on_signal` on the event thread (the signal handler only writes a byte to
// a pipe that the event loop watches). The same signal a second time ends the program
// the default way, so that a program that hangs can still be stopped. Does nothing on systems
// without these signals. One at a time.
class TerminationSignals {
 public:
  explicit TerminationSignals(std::function<void()> on_signal);
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace zev::sibling_tools
