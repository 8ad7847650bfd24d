#pragma once
// What the program needs from the operating system beyond Qt and the standard library:
// requests to end the program, the program's own file, and the file calls whose portable
// forms are not safe enough (reading without blocking on a pipe or touching a device,
// creating and replacing a file so that none is ever left half written, following links).
// One implementation per platform: posix.cpp and windows.cpp.
//
// Paths are std::string in UTF-8, as the user typed or chose them; on POSIX systems any
// bytes pass unchanged.

#include <QByteArray>
#include <QFile>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace zev::platform {

// --- The program's life ---

// How a child that the system ended, rather than one that exited, is described: "signal
// 9 (Killed)" on POSIX systems, where `code` is the signal; "exception 0xC0000005" on
// Windows, where it is the status that the crash left.
std::string crash_text(int code);

// While it lives, the requests to end the program that come from outside its window run
// `on_end` on the event thread instead of ending it at once: on POSIX systems SIGTERM
// (logout, kill), SIGINT (Ctrl+C) and SIGHUP (the terminal went); on Windows the console's
// control events (Ctrl+C, Ctrl+Break, its window closed, logoff, shutdown) and the end of
// the session (WM_ENDSESSION). `on_end` must leave nothing behind: on Windows the program
// may be stopped as soon as it returns. The same request a second time ends the program
// the system's way, so that a program that hangs can still be stopped. One at a time.
class EndRequests {
 public:
  explicit EndRequests(std::function<void()> on_end);
  ~EndRequests();
  EndRequests(const EndRequests&) = delete;
  EndRequests& operator=(const EndRequests&) = delete;

 private:
  struct Watch;
  std::unique_ptr<Watch> watch_;
};

// The file name of the program that the command `name` starts: "python.exe" for
// "python" on Windows, the name itself elsewhere.
std::string executable_name(const std::string& name);

// Why no window can be opened, or empty when it can: on POSIX systems a display must be
// named (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM); Windows always has its desktop.
std::string missing_display();

// Makes standard output and standard error reach the terminal that started the program
// where they would reach nothing: a Windows window program has no console of its own,
// so it writes to the console of the command prompt that started it, if any. Nothing to
// do on POSIX systems.
void connect_standard_streams();

// The program's arguments after its name, in UTF-8: on POSIX systems argv's bytes, on
// Windows the command line as the system holds it (argv is in the code page there).
std::vector<std::string> arguments(int argc, char** argv);

// The folder for temporary files: $TMPDIR, else /tmp, on POSIX systems; the user's
// temporary folder (%TEMP%) on Windows. It may not exist.
std::string temporary_folder();

// The running program's own file, links resolved. Throws zev::Error when it cannot be found.
std::filesystem::path program_file();

// --- Files ---

struct OpenResult {
  std::filesystem::file_type type = std::filesystem::file_type::none;
  std::string failure;  // why a regular file could not be opened; empty when it is open
};

// Whether `path` names something, a link followed. Only a path that names nothing is
// false: no such file or folder, or a part of it that is a file and not a folder. A path
// that cannot be looked up names something that cannot be reached (a folder without
// permission, a link loop, a path too long, an input/output error, a NUL character, which
// no file name holds): true, and reading it fails with the reason.
bool names_something(const std::string& path);

// Opens `file` on `path` (following a link) for reading when it names a regular file.
// Anything else (a folder, a pipe, a device, a socket) is left unopened, never read or
// waited on, and reported by its type; a path that names nothing has type not_found, one
// that cannot be reached type unknown and the reason in `failure`.
OpenResult open_for_reading(QFile& file, const std::string& path);

// What tells one state of a file from another without reading it. Any write, rename,
// replacement or restore changes at least one of these: the status-change time moves
// even when a program puts the old modification time back. Times are in nanoseconds
// since 1970 (UTC), as fine as the file system keeps them.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;  // the inode, or the Windows file index
  std::int64_t size = 0;
  std::int64_t modified = 0;
  std::int64_t changed = 0;  // status change (POSIX ctime; Windows ChangeTime)
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the regular file that `path` names, a link followed; nothing for
// anything else or a path that cannot be looked up.
std::optional<FileIdentity> file_identity(const std::string& path);

// The machine's physical memory in bytes; 0 when the system does not say.
std::uint64_t physical_memory();

// Creates the file `path`, which must not exist yet (file_exists otherwise), holding
// `bytes`, flushed to the disk. It gets `permissions` when given, else those of a new
// file. On failure nothing is left at `path`. A path holding a NUL character gives
// invalid_argument.
std::error_code create_file(const std::string& path, const QByteArray& bytes,
                            std::optional<std::filesystem::perms> permissions);

struct LinkTarget {
  std::filesystem::path path;  // the file that the links end in, or `path` itself
  std::string failure;         // why the links cannot be followed; empty when they can
};

// The file that writing to `path` should change: the end of its chain of links. A link
// may name a file that does not exist yet, which is then created (POSIX systems).
LinkTarget final_target(const std::filesystem::path& path);

// Gives the file `temporary` the name `target` in one step, replacing what is there.
std::error_code rename_over(const std::filesystem::path& temporary,
                            const std::filesystem::path& target);

// --- Paths ---

// A path from its UTF-8 text, and back. On POSIX systems the bytes pass unchanged.
inline std::filesystem::path path_from_utf8(const std::string& text) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

inline std::string utf8_of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace zev::platform
