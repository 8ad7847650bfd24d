/*
 * Turns an ending signal into a call on the Qt event loop. The handler writes one byte to a pipe,
 * a notifier on the read end wakes the loop, and the connected lambda empties the pipe before it
 * calls the function given. The pipe is a file-scope array because a signal handler receives no
 * context; -1 in it marks that no TerminationSignals is alive.
 */
#include "export/termination_signal.h"

#include <QSocketNotifier>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cassert>
#include <cerrno>
#include <cstring>

#include "render/error.h"
#endif

namespace zev::sibling_tools {

std::string termination_signal_text(int code) {
#ifdef Q_OS_UNIX
  return "signal " + std::to_string(code) + " (" + ::strsignal(code) + ")";
#else
  return "crash code " + std::to_string(code);
#endif
}

#ifdef Q_OS_UNIX
namespace {

constexpr std::array kEndingSignals = {SIGTERM, SIGINT, SIGHUP};

// The self-pipe: the handler writes to [1], the event loop reads [0].
int signal_pipe[2] = {-1, -1};

extern "C" void on_ending_signal(int) {
  // write() can change errno, and the handler may interrupt code that has yet to look at it.
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(signal_pipe[1], &byte, 1);
  errno = saved_errno;
}

void set_handler(void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  ::sigemptyset(&action.sa_mask);
  for (const int signal : kEndingSignals) {
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> on_signal) {
  assert(signal_pipe[0] < 0 && "one TerminationSignals at a time");
  if (::pipe(signal_pipe) != 0) {
    throw Error(std::string("cannot watch for termination signals: ") + std::strerror(errno));
  }
  for (const int end : signal_pipe) {
    ::fcntl(end, F_SETFD, FD_CLOEXEC);  // the sibling tools do not inherit it
    ::fcntl(end, F_SETFL, O_NONBLOCK);
  }
  notifier_ = std::make_unique<QSocketNotifier>(signal_pipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated,
                   [on_signal = std::move(on_signal)] {
                     // The read end does not block, so the loop stops once the pipe is empty.
                     // Signals that arrive close together may share one call.
                     char bytes[16];
                     while (::read(signal_pipe[0], bytes, sizeof bytes) > 0) {
                     }
                     on_signal();
                   });
  // SA_RESETHAND: each signal comes here once; the same one again ends the program.
  set_handler(on_ending_signal, SA_RESTART | SA_RESETHAND);
}

TerminationSignals::~TerminationSignals() {
  // The handlers go first, so that none writes to a closed descriptor; the notifier goes before
  // the descriptor it watches.
  set_handler(SIG_DFL, 0);
  notifier_.reset();
  for (int& end : signal_pipe) {
    ::close(end);
    end = -1;
  }
}
#else
TerminationSignals::TerminationSignals(std::function<void()>) {}
TerminationSignals::~TerminationSignals() = default;
#endif

}  // namespace zev::sibling_tools
