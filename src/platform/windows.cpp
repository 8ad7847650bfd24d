/*
 * Carries out file access, path resolution, queries about the program's surroundings and requests
 * to end through the Win32 API. Paths arrive as UTF-8 and go to the system as wide strings, and
 * device names are recognised before a file is opened for reading or identified. Win32 codes
 * become portable error codes or message texts. Requests to end come from a console thread or a
 * window message and meet in one shared state, through which the callback runs at most once, on
 * the event thread.
 */
#include <windows.h>
// windows.h first: the headers below need its types.
#include <fcntl.h>
#include <io.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdio>
#include <mutex>
#include <utility>

#include "base/error.h"
#include "platform/platform.h"

namespace zev::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNulInPath = "the path holds a NUL character";

bool holds_nul(const std::string& path) {
  return path.find('\0') != std::string::npos;
}

std::wstring wide(const std::string& path) {
  return path_from_utf8(path).wstring();
}

std::string utf8_of_wide(const std::wstring& text) {
  return utf8_of(fs::path(text));
}

// The system allocates the text, so it is freed here once copied. Trailing line ends, dots and
// spaces are cut so that the text fits inside a caller's sentence. A code without a message gives,
// for example, "system error 12345".
std::string message_of(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text != nullptr ? text : L"", length);
  ::LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L'.' || message.back() == L' ')) {
    message.pop_back();
  }
  return message.empty() ? "system error " + std::to_string(code) : utf8_of_wide(message);
}

bool names_nothing(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
         code == ERROR_INVALID_NAME || code == ERROR_BAD_PATHNAME || code == ERROR_DIRECTORY ||
         code == ERROR_BAD_NETPATH || code == ERROR_BAD_NET_NAME;
}

// The codes that callers tell apart become the portable conditions; the rest keep the
// system's own code, whose message the system gives.
std::error_code error_of(DWORD code) {
  switch (code) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return std::make_error_code(std::errc::file_exists);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return std::make_error_code(std::errc::permission_denied);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return std::make_error_code(std::errc::no_space_on_device);
    case ERROR_WRITE_PROTECT:
      return std::make_error_code(std::errc::read_only_file_system);
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return std::make_error_code(std::errc::invalid_argument);
    default:
      return {static_cast<int>(code), std::system_category()};
  }
}

std::error_code last_error() {
  return error_of(::GetLastError());
}

// Owns one Win32 handle and closes it on destruction. Copying is ruled out so that two owners
// cannot close the same handle. INVALID_HANDLE_VALUE, which CreateFileW returns on failure, marks
// an empty one.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) {
      ::CloseHandle(handle_);
    }
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

 private:
  HANDLE handle_;
};

// Opens what `path` names, links followed, folders too; `access` 0 reads no data.
Handle open_existing(const std::string& path, DWORD access) {
  // Full sharing lets others write, rename or delete the file while it is open here. Without
  // FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened at all.
  return Handle(::CreateFileW(wide(path).c_str(), access,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

fs::file_type type_of(HANDLE handle) {
  switch (::GetFileType(handle)) {
    case FILE_TYPE_DISK: {
      BY_HANDLE_FILE_INFORMATION information{};
      if (!::GetFileInformationByHandle(handle, &information)) {
        return fs::file_type::unknown;
      }
      return (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                 ? fs::file_type::directory
                 : fs::file_type::regular;
    }
    case FILE_TYPE_CHAR:
      return fs::file_type::character;
    case FILE_TYPE_PIPE:
      return fs::file_type::fifo;
    default:
      return fs::file_type::unknown;
  }
}

// A device name ("NUL", "CON", "COM1", "\\.\PhysicalDrive0") names no file on a disk;
// such a path is never opened, not even to look at it.
bool names_a_device(const std::string& path) {
  const std::wstring name = wide(path);
  if (name.rfind(L"\\\\.\\", 0) == 0 || name.rfind(L"//./", 0) == 0) {
    return true;
  }
  wchar_t full[MAX_PATH];
  // GetFullPathNameW turns a reserved device name into "\\.\NAME".
  const DWORD length = ::GetFullPathNameW(name.c_str(), MAX_PATH, full, nullptr);
  // A length of MAX_PATH or more means the result did not fit, so full holds no usable path; such
  // a long name is taken as no device.
  return length > 0 && length < MAX_PATH && std::wstring(full).rfind(L"\\\\.\\", 0) == 0;
}

std::error_code write_all(HANDLE handle, const QByteArray& bytes) {
  const char* at = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    // WriteFile takes a 32-bit length, so at most 1 GiB goes out per call: 2.5 GiB takes pieces of
    // 1, 1 and 0.5 GiB when each is written in full.
    const DWORD piece = static_cast<DWORD>(std::min<qsizetype>(left, qsizetype{1} << 30));
    DWORD written = 0;
    if (!::WriteFile(handle, at, piece, &written, nullptr)) {
      return last_error();
    }
    at += written;
    left -= written;
  }
  return {};
}

}  // namespace

// Leans towards true: a NUL in the path, a device name and a failure that does not prove absence
// all count as something. Access 0 asks for no data, so a file that may not be read can still be
// found.
bool names_something(const std::string& path) {
  if (holds_nul(path)) {
    return true;
  }
  if (names_a_device(path)) {
    return true;
  }
  const Handle handle = open_existing(path, 0);
  return handle.valid() || !names_nothing(::GetLastError());
}

// The type is taken from the open handle, so that what is read is what was checked.
OpenResult open_for_reading(QFile& file, const std::string& path) {
  if (holds_nul(path)) {
    return {fs::file_type::unknown, kNulInPath};
  }
  if (names_a_device(path)) {
    return {fs::file_type::character, {}};
  }
  Handle handle = open_existing(path, GENERIC_READ);
  if (!handle.valid()) {
    // Saved at once, since the second open below can replace the thread's last error.
    const DWORD code = ::GetLastError();
    if (names_nothing(code)) {
      return {fs::file_type::not_found, {}};
    }
    // A folder cannot be opened for reading data: ask again without.
    const Handle look = open_existing(path, 0);
    if (look.valid() && type_of(look.get()) != fs::file_type::regular) {
      return {type_of(look.get()), {}};
    }
    return {fs::file_type::regular, message_of(code)};
  }
  const fs::file_type type = type_of(handle.get());
  if (type != fs::file_type::regular) {
    return {type, {}};
  }
  // Ownership moves in steps. Once _open_osfhandle succeeds, closing the descriptor also closes
  // the handle, so Handle has to release it. After file.open succeeds the QFile closes the
  // descriptor; if that fails, _close does it here.
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle.get()), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    return {fs::file_type::regular, "no file descriptor is free"};
  }
  handle.release();
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::_close(fd);
    return {fs::file_type::regular, file.errorString().toStdString()};
  }
  return {fs::file_type::regular, {}};
}

std::optional<FileIdentity> file_identity(const std::string& path) {
  if (holds_nul(path) || names_a_device(path)) {
    return std::nullopt;
  }
  const Handle handle = open_existing(path, FILE_READ_ATTRIBUTES);
  BY_HANDLE_FILE_INFORMATION information{};
  FILE_BASIC_INFO times{};
  if (!handle.valid() || type_of(handle.get()) != fs::file_type::regular ||
      !::GetFileInformationByHandle(handle.get(), &information) ||
      !::GetFileInformationByHandleEx(handle.get(), FileBasicInfo, &times, sizeof times)) {
    return std::nullopt;
  }
  // File times count 100 ns from 1601.
  constexpr std::int64_t kFrom1601To1970 = 116'444'736'000'000'000;
  // Ticks become nanoseconds from 1970: 116'444'736'010'000'000 lies 10'000'000 ticks after that
  // start and gives 1'000'000'000, one second.
  const auto nanoseconds = [](std::int64_t ticks) { return (ticks - kFrom1601To1970) * 100; };
  return FileIdentity{information.dwVolumeSerialNumber,
                      std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow,
                      static_cast<std::int64_t>(std::uint64_t{information.nFileSizeHigh} << 32 |
                                                information.nFileSizeLow),
                      nanoseconds(times.LastWriteTime.QuadPart),
                      nanoseconds(times.ChangeTime.QuadPart)};
}

std::uint64_t physical_memory() {
  MEMORYSTATUSEX status{};
  // The call fails unless the structure states its own size first.
  status.dwLength = sizeof status;
  return ::GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

std::error_code create_file(const std::string& path, const QByteArray& bytes,
                            std::optional<fs::perms> permissions) {
  if (holds_nul(path)) {
    return std::make_error_code(std::errc::invalid_argument);
  }
  const std::wstring name = wide(path);
  // A read-only file (no owner write) stays read-only; Windows has no other bits.
  const bool read_only = permissions && (*permissions & fs::perms::owner_write) == fs::perms::none;
  // CREATE_NEW refuses an existing name, so nothing is overwritten and the cleanup below concerns
  // a file made here. The read-only attribute binds later opens, not this handle, so the bytes can
  // still be written. Mode 0444 gives a read-only file; 0644 or no permissions gives a normal one.
  Handle handle(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              read_only ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL,
                              nullptr));
  if (!handle.valid()) {
    return last_error();
  }
  std::error_code error = write_all(handle.get(), bytes);
  if (!error && !::FlushFileBuffers(handle.get())) {
    error = last_error();
  }
  // Closed explicitly to learn of a failure, and because the unshared handle would block the
  // deletion below. release() keeps Handle from closing it a second time.
  if (!::CloseHandle(handle.release()) && !error) {
    error = last_error();
  }
  // DeleteFileW refuses a read-only file, so the attribute is cleared before the partial file is
  // removed.
  if (error) {
    ::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(name.c_str());
  }
  return error;
}

// The handle of an existing file leads to its final path, every link and junction
// followed. A link whose target cannot be opened is refused rather than replaced.
LinkTarget final_target(const fs::path& path) {
  const std::string text = utf8_of(path);
  const Handle handle = open_existing(text, 0);
  if (!handle.valid()) {
    // Saved before the attribute query can replace it. GetFileAttributesW looks at the link
    // itself, which tells a broken link from a path where nothing exists.
    const DWORD code = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(path.wstring().c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      return {path, "it is a link whose target cannot be reached (" + message_of(code) + ")"};
    }
    return {path, {}};  // nothing there yet: the file is created
  }
  std::wstring final(32768, L'\0');
  const DWORD length =
      ::GetFinalPathNameByHandleW(handle.get(), final.data(), static_cast<DWORD>(final.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= final.size()) {
    return {path, "its final path cannot be found (" + message_of(::GetLastError()) + ")"};
  }
  final.resize(length);
  // "\\?\C:\folder\file" and "\\?\UNC\server\share\file" as a user would write them.
  if (final.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    // This prefix is tested first because it also begins with the shorter one. Its eight
    // characters give way to two backslashes: \\?\UNC\server\share\f becomes \\server\share\f.
    final = L"\\\\" + final.substr(8);
  } else if (final.rfind(L"\\\\?\\", 0) == 0) {
    final = final.substr(4);
  }
  return {fs::path(final), {}};
}

std::error_code rename_over(const fs::path& temporary, const fs::path& target) {
  // Without MOVEFILE_COPY_ALLOWED, a file move to another volume fails instead of turning into a
  // copy.
  if (!::MoveFileExW(temporary.wstring().c_str(), target.wstring().c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return last_error();
  }
  return {};
}

std::string missing_display() {
  return {};
}

// Streams redirected to a file or a pipe are left alone.
void connect_standard_streams() {
  const auto unconnected = [](DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE;
  };
  // Both streams are checked before attaching, so the answers describe them as the program was
  // started. If the parent has no console, AttachConsole fails and nothing is reopened.
  const bool out = unconnected(STD_OUTPUT_HANDLE);
  const bool err = unconnected(STD_ERROR_HANDLE);
  if ((out || err) && ::AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (out) {
      std::freopen("CONOUT$", "w", stdout);
    }
    if (err) {
      std::freopen("CONOUT$", "w", stderr);
    }
  }
}

// The parameters are ignored, because the wide command line keeps characters that a narrow argv
// can lose in the code page. Counting from 1 leaves out the program name.
std::vector<std::string> arguments(int, char**) {
  int count = 0;
  wchar_t** wide_arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide_arguments == nullptr) {
    throw Error("cannot read the command line: " + message_of(::GetLastError()));
  }
  std::vector<std::string> result;
  for (int i = 1; i < count; ++i) {
    result.push_back(utf8_of_wide(wide_arguments[i]));
  }
  ::LocalFree(wide_arguments);
  return result;
}

std::string temporary_folder() {
  std::wstring folder(MAX_PATH + 1, L'\0');
  const DWORD length = ::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  // A result that did not fit reports the size it needs, and a failure reports 0; either way the
  // string becomes empty and the fixed folder below is used.
  folder.resize(length < folder.size() ? length : 0);
  while (folder.size() > 3 && folder.back() == L'\\') {  // "C:\" keeps its own
    folder.pop_back();
  }
  return folder.empty() ? std::string("C:\\Windows\\Temp") : utf8_of_wide(folder);
}

std::string executable_name(const std::string& name) {
  return name + ".exe";
}

fs::path program_file() {
  std::wstring name(32768, L'\0');
  const DWORD length = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
  // A path cut to fit reports the full buffer size, so that length is a failure too.
  if (length == 0 || length >= name.size()) {
    throw Error("cannot find the program's own file: " + message_of(::GetLastError()));
  }
  name.resize(length);
  return fs::path(name);
}

std::string crash_text(int code) {
  char text[32];
  // A crash code has its top bit set and so is negative as an int; the cast restores the usual
  // form: -1073741819 gives "exception 0xC0000005".
  std::snprintf(text, sizeof text, "exception 0x%08lX", static_cast<unsigned long>(code));
  return text;
}

// --- Requests to end ---
//
// The console's handler runs on a thread of its own: it hands the request to the event
// thread and, for the events after which Windows stops the program (its console window
// closed, logoff, shutdown), waits until the event thread has answered it. The session's
// end reaches the window's procedure on the event thread itself.

namespace {

constexpr DWORD kEndWaitMs = 4000;  // Windows allows 5 s after the console closes

// Shared by the event thread and the console's handler thread. The mutex guards receiver,
// requested marks that a console request has come, and answered is signalled when the callback has
// returned or the watch ends. Only the event thread runs on_end.
struct EndState {
  std::mutex mutex;
  QPointer<QObject> receiver;
  std::function<void()> on_end;
  std::atomic<bool> requested = false;
  HANDLE answered = nullptr;
};

EndState* end_state = nullptr;

void run_on_end() {
  if (end_state != nullptr && end_state->on_end) {
    // Taken out and cleared before the call, so that a console request followed by the session's
    // end, or a nested event loop inside the callback, cannot run it twice.
    const auto on_end = std::move(end_state->on_end);
    end_state->on_end = nullptr;
    on_end();
    ::SetEvent(end_state->answered);
  }
}

BOOL WINAPI on_console_event(DWORD event) {
  // exchange sets the flag and returns its old value, so only the first request passes. FALSE
  // hands the event to the next handler, by default the one that ends the program.
  if (end_state == nullptr || end_state->requested.exchange(true)) {
    return FALSE;  // the second request: the system's way
  }
  {
    const std::lock_guard lock(end_state->mutex);
    if (end_state->receiver == nullptr) {
      return FALSE;
    }
    // The lock keeps the destructor from clearing the receiver while the call is being queued. The
    // queued call runs on the receiver's thread, not on this one.
    QMetaObject::invokeMethod(end_state->receiver, run_on_end, Qt::QueuedConnection);
  }
  // The wait happens with the lock given up, or the destructor would be stuck behind it. Ctrl+C
  // does not wait, as the program keeps running after it.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    ::WaitForSingleObject(end_state->answered, kEndWaitMs);
  }
  return TRUE;
}

class SessionEndFilter : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    const MSG* msg = static_cast<const MSG*>(message);
    // A zero wParam means that the session is not ending after all. The callback runs directly
    // inside this message, since the process may be stopped once it has been handled.
    if (type == "windows_generic_MSG" && msg->message == WM_ENDSESSION && msg->wParam != 0) {
      run_on_end();
    }
    return false;
  }
};

}  // namespace

struct EndRequests::Watch {
  EndState state;
  QObject receiver;
  SessionEndFilter filter;
};

EndRequests::EndRequests(std::function<void()> on_end) : watch_(std::make_unique<Watch>()) {
  assert(end_state == nullptr && "one EndRequests at a time");
  watch_->state.receiver = &watch_->receiver;
  watch_->state.on_end = std::move(on_end);
  // A manual-reset event stays signalled, so a wait that begins after the answer returns at once.
  watch_->state.answered = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (watch_->state.answered == nullptr) {
    throw Error("cannot watch for requests to end: " + message_of(::GetLastError()));
  }
  // Set before the handler and the filter are installed, since both reach the state through it.
  // The application object must already exist, and this must run on the event thread, because the
  // receiver belongs to the thread that creates it.
  end_state = &watch_->state;
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
  QCoreApplication::instance()->installNativeEventFilter(&watch_->filter);
}

// Cuts off the filter and the console handler before taking the state apart, then clears the
// receiver under the lock so that no further call is queued. The application may already be gone,
// hence the check. A call still queued is dropped when the receiver is destroyed.
EndRequests::~EndRequests() {
  if (QCoreApplication::instance() != nullptr) {
    QCoreApplication::instance()->removeNativeEventFilter(&watch_->filter);
  }
  ::SetConsoleCtrlHandler(on_console_event, FALSE);
  {
    const std::lock_guard lock(watch_->state.mutex);
    watch_->state.receiver = nullptr;
  }
  ::SetEvent(watch_->state.answered);  // a handler still waiting goes on
  end_state = nullptr;
  ::CloseHandle(watch_->state.answered);
}

}  // namespace zev::platform
