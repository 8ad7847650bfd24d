/*
 * Looks up, opens and creates files, with one set of functions for Unix and another built on QFile
 * and std::filesystem elsewhere. The Unix half works on file descriptors, so later checks and
 * changes apply to the file that was opened, whatever the path names by then. Every entry point
 * treats a NUL in the path as a case of its own, because C calls would stop at it and act on a
 * shorter path. Failures come back as values, and errno is read before another call can change it.
 */
#include "io/platform_files.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace zev::io {
namespace {

constexpr const char* kNulInPath = "the path holds a NUL character";

bool holds_nul(const std::string& path) {
  return path.find('\0') != std::string::npos;
}

}  // namespace

#ifdef Q_OS_UNIX

namespace {

// Callers pass modes from stat or fstat, which follow symlinks, so there is no symlink case. A
// mode of zero matches no test and gives unknown.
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

// Loops because write may take only part of the data: if 4 of 10 bytes are written, the next call
// starts at byte 4 with 6 left. An interrupted call is repeated from the same place, and empty
// input succeeds without a write.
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

bool names_something(const std::string& path) {
  struct stat status {};
  // The order matters: the NUL test keeps stat from looking up a shortened path, and errno has a
  // meaning only once stat has failed.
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
  // Only O_NONBLOCK is cleared and the other status flags stay, so reads through the QFile block
  // as usual. After a successful open the QFile owns the descriptor and closes it.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
      !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    // The text is copied before close, which may overwrite errno.
    const std::string failure = std::strerror(errno);
    ::close(fd);
    return {std::filesystem::file_type::regular, failure};
  }
  return {std::filesystem::file_type::regular, {}};
}

std::error_code create_file(const std::string& path, const QByteArray& bytes,
                            std::optional<std::filesystem::perms> permissions) {
  if (holds_nul(path)) {
    return std::make_error_code(std::errc::invalid_argument);
  }
  // O_EXCL makes the call fail if the path exists, even as a dangling symlink. The unlink below is
  // therefore reached only after this call created a file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    return last_error();
  }
  std::error_code error = write_all(fd, bytes);
  // fchmod ignores the umask, unlike the mode given to open, so the permissions are set exactly.
  // It runs before fsync.
  if (!error && permissions && ::fchmod(fd, static_cast<mode_t>(*permissions)) != 0) {
    error = last_error();
  }
  // A file system that cannot sync (EINVAL) has nothing more to flush.
  if (!error && ::fsync(fd) != 0 && errno != EINVAL) {
    error = last_error();
  }
  // The descriptor is closed even after a failure, but a close error is reported only when no
  // earlier one is held.
  if (::close(fd) != 0 && !error) {
    error = last_error();
  }
  if (error) {
    ::unlink(path.c_str());
  }
  return error;
}

#else

bool names_something(const std::string& path) {
  std::error_code error;
  std::filesystem::status(std::filesystem::path(path), error);
  return holds_nul(path) || !error ||
         (error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory);
}

OpenResult open_for_reading(QFile& file, const std::string& path) {
  if (holds_nul(path)) {
    return {std::filesystem::file_type::unknown, kNulInPath};
  }
  std::error_code error;
  const auto type = std::filesystem::status(std::filesystem::path(path), error).type();
  // The type is tested, not the error, because a missing path also sets the error but has type
  // not_found, which is returned below.
  if (type == std::filesystem::file_type::none) {
    return {std::filesystem::file_type::unknown, error.message()};
  }
  if (type != std::filesystem::file_type::regular) {
    return {type, {}};
  }
  file.setFileName(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    return {type, file.errorString().toStdString()};
  }
  return {type, {}};
}

std::error_code create_file(const std::string& path, const QByteArray& bytes,
                            std::optional<std::filesystem::perms> permissions) {
  if (holds_nul(path)) {
    return std::make_error_code(std::errc::invalid_argument);
  }
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    return std::filesystem::exists(path) ? std::make_error_code(std::errc::file_exists)
                                         : std::make_error_code(std::errc::permission_denied);
  }
  // A short write skips the flush and counts as failure.
  bool written = file.write(bytes) == bytes.size() && file.flush();
  file.close();
  std::error_code error;
  if (written && permissions) {
    std::filesystem::permissions(path, *permissions, error);
  }
  if (!written || error) {
    file.remove();
    // A permissions error is returned as it is; a failed write or flush left none, so it becomes
    // io_error.
    return error ? error : std::make_error_code(std::errc::io_error);
  }
  return {};
}

#endif

}  // namespace zev::io
