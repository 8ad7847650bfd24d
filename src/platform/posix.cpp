/*
 * Wraps the POSIX calls for inspecting, reading, creating and renaming files, for learning about
 * the program's surroundings, and for noticing signals that ask it to end. Functions that take a
 * path as a string first look for an embedded NUL, since c_str() would make the system see a
 * shorter path. File failures come back as error codes, texts or empty values, while an unknown
 * program file or a failed signal pipe throws Error. Signals travel from the handler through a
 * pipe to a notifier on the event loop, which calls the owner's callback.
 */
#include "platform/platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QObject>
#include <QSocketNotifier>

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/error.h"

namespace zev::platform {
namespace {

constexpr const char* kNulInPath = "the path holds a NUL character";

bool holds_nul(const std::string& path) {
  return path.find('\0') != std::string::npos;
}

std::filesystem::file_type type_of(mode_t mode) {
  using std::filesystem::file_type;
  if (S_ISREG(mode))
    return file_type::regular;
  if (S_ISDIR(mode))
    return file_type::directory;
  if (S_ISFIFO(mode))
    return file_type::fifo;
  if (S_ISCHR(mode))
    return file_type::character;
  if (S_ISBLK(mode))
    return file_type::block;
  if (S_ISSOCK(mode))
    return file_type::socket;
  return file_type::unknown;
}

std::error_code last_error() {
  return {errno, std::generic_category()};
}

// Repeats write because one call may take only part of the data: if 4 of 10 bytes are written, the
// next call starts at offset 4 with 6 left. An empty array makes no call and succeeds.
std::error_code write_all(int fd, const QByteArray& bytes) {
  const char* at = bytes.constData();
  auto left = static_cast<std::size_t>(bytes.size());
  while (left > 0) {
    const ssize_t written = ::write(fd, at, left);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return last_error();
    }
    at += written;
    left -= static_cast<std::size_t>(written);
  }
  return {};
}

}  // namespace

// False only when the system reports that nothing is there. Other failures, such as a folder that
// may not be searched, count as something, so an unreadable place is not mistaken for a free one.
bool names_something(const std::string& path) {
  struct stat status {};
  return holds_nul(path) || ::stat(path.c_str(), &status) == 0 ||
         (errno != ENOENT && errno != ENOTDIR);
}

// The type is checked twice: before opening, so that no device is ever opened, and on
// the open handle, so that a FIFO put in the file's place in between is not read. The
// handle is opened non-blocking, which makes opening a FIFO return at once.
OpenResult open_for_reading(QFile& file, const std::string& path) {
  if (holds_nul(path)) {
    return {std::filesystem::file_type::unknown, kNulInPath};
  }
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      return {std::filesystem::file_type::not_found, {}};
    }
    return {std::filesystem::file_type::unknown, std::strerror(errno)};
  }
  if (!S_ISREG(before.st_mode)) {
    return {type_of(before.st_mode), {}};
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return {std::filesystem::file_type::regular, std::strerror(errno)};
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    const auto type = type_of(opened.st_mode);
    ::close(fd);
    return {type, {}};
  }
  // Non-blocking mode was needed only for the open, so it is cleared and the other status flags
  // are kept. Once file.open succeeds, the QFile owns the descriptor and closes it.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
      !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    const std::string failure = std::strerror(errno);
    ::close(fd);
    return {std::filesystem::file_type::regular, failure};
  }
  return {std::filesystem::file_type::regular, {}};
}

std::optional<FileIdentity> file_identity(const std::string& path) {
  struct stat status {};
  if (holds_nul(path) || ::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  const auto nanoseconds = [](const timespec& time) {
    return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
  };
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino), std::int64_t{status.st_size},
                      nanoseconds(status.st_mtim), nanoseconds(status.st_ctim)};
}

std::uint64_t physical_memory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_bytes = ::sysconf(_SC_PAGESIZE);
  // Widened before multiplying, so that a 32-bit long cannot overflow: 4'194'304 pages of 4096
  // bytes give 17'179'869'184. Zero means the size is unknown.
  return pages > 0 && page_bytes > 0 ? std::uint64_t(pages) * std::uint64_t(page_bytes) : 0;
}

std::error_code create_file(const std::string& path, const QByteArray& bytes,
                            std::optional<std::filesystem::perms> permissions) {
  if (holds_nul(path)) {
    return std::make_error_code(std::errc::invalid_argument);
  }
  // O_EXCL fails if the name exists, even as a link, so nothing is overwritten and the unlink
  // after a later error concerns a file made here.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    return last_error();
  }
  std::error_code error = write_all(fd, bytes);
  // The umask trims the mode given to open; fchmod sets the requested bits exactly.
  if (!error && permissions && ::fchmod(fd, static_cast<mode_t>(*permissions)) != 0) {
    error = last_error();
  }
  // A file system that cannot sync (EINVAL) has nothing more to flush.
  if (!error && ::fsync(fd) != 0 && errno != EINVAL) {
    error = last_error();
  }
  // Closed after an error too. close can be the first to report a failed write, but an earlier
  // error is kept.
  if (::close(fd) != 0 && !error) {
    error = last_error();
  }
  if (error) {
    ::unlink(path.c_str());
  }
  return error;
}

// Follows links by hand, so that a link to a file that does not exist yet still yields that file's
// path. Only the last component is examined; links among the parent folders stay as written.
LinkTarget final_target(const std::filesystem::path& path) {
  constexpr int kMaxLinks = 40;  // as many as the kernel follows before it gives up
  std::filesystem::path target = path;
  for (int links = 0;; ++links) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(target, error))) {
      return {target, {}};
    }
    if (links == kMaxLinks) {
      return {target, "too many levels of symbolic links"};
    }
    const std::filesystem::path next = std::filesystem::read_symlink(target, error);
    if (error) {
      return {target, error.message()};
    }
    // A relative link counts from the folder that holds it: /a/link pointing to b/c gives /a/b/c.
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
}

std::error_code rename_over(const std::filesystem::path& temporary,
                            const std::filesystem::path& target) {
  std::error_code error;
  std::filesystem::rename(temporary, target, error);
  return error;
}

std::filesystem::path program_file() {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    throw Error("cannot find the program's own file (/proc/self/exe): " + error.message());
  }
  return program;
}

std::string missing_display() {
  // An explicit Qt platform counts too, since one such as offscreen needs no display server.
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      return {};
    }
  }
  return "no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
}

void connect_standard_streams() {}

std::vector<std::string> arguments(int argc, char** argv) {
  // Skips the program name; with argc 0 the range is simply empty.
  return {argv + std::min(argc, 1), argv + argc};
}

std::string temporary_folder() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
}

std::string executable_name(const std::string& name) {
  return name;
}

std::string crash_text(int code) {
  return "signal " + std::to_string(code) + " (" + ::strsignal(code) + ")";
}

namespace {

constexpr std::array kEndingSignals = {SIGTERM, SIGINT, SIGHUP};

// The self-pipe: the handler writes to [1], the event loop reads [0].
int signal_pipe[2] = {-1, -1};

// Only async-signal-safe calls may be made here. errno is restored because the interrupted code
// may be about to read it. If the pipe is full the byte is dropped, but the bytes already there
// wake the loop.
extern "C" void on_ending_signal(int) {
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

// The signal handler only writes a byte to a pipe that the event loop watches.
struct EndRequests::Watch {
  QSocketNotifier notifier;
  explicit Watch(int fd) : notifier(fd, QSocketNotifier::Read) {}
};

EndRequests::EndRequests(std::function<void()> on_end) {
  assert(signal_pipe[0] < 0 && "one EndRequests at a time");
  if (::pipe(signal_pipe) != 0) {
    throw Error(std::string("cannot watch for termination signals: ") + std::strerror(errno));
  }
  for (const int end : signal_pipe) {
    ::fcntl(end, F_SETFD, FD_CLOEXEC);  // the sibling tools do not inherit it
    ::fcntl(end, F_SETFL, O_NONBLOCK);
  }
  watch_ = std::make_unique<Watch>(signal_pipe[0]);
  QObject::connect(&watch_->notifier, &QSocketNotifier::activated, [on_end = std::move(on_end)] {
    char bytes[16];
    // Emptied completely, or the notifier would fire again for the leftovers. Signals that pile up
    // before this runs share one on_end call, and the non-blocking read end makes the last read
    // return instead of waiting.
    while (::read(signal_pipe[0], bytes, sizeof bytes) > 0) {
    }
    on_end();
  });
  // SA_RESETHAND: each signal comes here once; the same one again ends the program.
  set_handler(on_ending_signal, SA_RESTART | SA_RESETHAND);
}

// Default handling comes back first, so that no signal writes to a closed pipe, and the notifier
// goes before the descriptor it watches. The -1 values let a later EndRequests pass the assertion.
EndRequests::~EndRequests() {
  set_handler(SIG_DFL, 0);
  watch_.reset();
  for (int& end : signal_pipe) {
    ::close(end);
    end = -1;
  }
}

}  // namespace zev::platform
