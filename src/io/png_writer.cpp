#include "io/png_writer.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "render/error.h"

namespace zev::io {
namespace {

[[noreturn]] void fail(const std::string& path, const std::string& cause) {
  throw Error("cannot write \"" + path + "\": " + cause);
}

struct PngErrorTrap {
  char message[256] = "";
};

void on_png_error(png_structp png, png_const_charp message) {
  auto* trap = static_cast<PngErrorTrap*>(png_get_error_ptr(png));
  std::snprintf(trap->message, sizeof trap->message, "%s", message);
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// Encodes into an open stream: IHDR, IDAT and IEND only. Returns false with libpng's
// message in `trap` on failure. No object with a destructor lives between setjmp and
// longjmp.
bool encode(std::FILE* out, const render::Raster& image, png_bytepp rows, PngErrorTrap& trap) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &trap, on_png_error, on_png_warning);
  if (png == nullptr) {
    std::snprintf(trap.message, sizeof trap.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(trap.message, sizeof trap.message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()),
               static_cast<png_uint_32>(image.height()), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::string describe_errno(int error, const std::filesystem::path& folder) {
  const std::string shown = folder.empty() ? std::string(".") : folder.string();
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return "the folder \"" + shown + "\" does not exist";
    case EACCES:
    case EPERM:
      return "no permission to write in the folder \"" + shown + "\"";
    case EROFS:
      return "the folder \"" + shown + "\" is on a read-only file system";
    case ENOSPC:
      return "the disk is full";
    default:
      return std::strerror(error);
  }
}

// The permissions a newly created file gets: 0666 less the process's umask.
mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The temporary file beside the target; removed unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& target) {
    std::string name = target.parent_path().string();
    if (!name.empty()) {
      name += '/';
    }
    name += '.';
    name += target.filename().string();
    name += ".XXXXXX";
    name_ = std::move(name);
    fd_ = ::mkstemp(name_.data());
  }
  ~TemporaryFile() {
    close();
    if (fd_ >= 0 && !kept_) {
      ::unlink(name_.c_str());
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool created() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& name() const { return name_; }

  std::FILE* stream() {
    if (stream_ == nullptr) {
      stream_ = ::fdopen(fd_, "wb");
    }
    return stream_;
  }
  // Closes the file once; returns 0 or the error number.
  int close() {
    if (closed_ || fd_ < 0) {
      return 0;
    }
    closed_ = true;
    if (stream_ != nullptr) {
      return std::fclose(stream_) == 0 ? 0 : errno;
    }
    return ::close(fd_) == 0 ? 0 : errno;
  }
  void keep() { kept_ = true; }

 private:
  std::string name_;
  int fd_ = -1;
  std::FILE* stream_ = nullptr;
  bool closed_ = false;
  bool kept_ = false;
};

}  // namespace

void write_png(const render::Raster& image, const std::string& path) {
  if (path.empty()) {
    fail(path, "empty file name");
  }
  const std::filesystem::path target(path);
  std::error_code error;
  if (std::filesystem::is_directory(target, error)) {
    fail(path, "it is a folder");
  }
  TemporaryFile temp(target);
  if (!temp.created()) {
    fail(path, describe_errno(errno, target.parent_path()));
  }
  std::FILE* out = temp.stream();
  if (out == nullptr) {
    fail(path, std::strerror(errno));
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height()));
  for (int y = 0; y < image.height(); ++y) {
    rows[static_cast<std::size_t>(y)] =
        reinterpret_cast<png_bytep>(const_cast<render::Rgba*>(image.row(y).data()));
  }
  PngErrorTrap trap;
  errno = 0;
  if (!encode(out, image, rows.data(), trap)) {
    // A failed write (a full disk) leaves its cause in errno.
    fail(path, errno != 0 ? describe_errno(errno, target.parent_path()) : trap.message);
  }
  // mkstemp creates the file for its owner only; give it the mode a new file gets.
  if (::fchmod(temp.fd(), new_file_mode()) != 0 || std::fflush(out) != 0 ||
      (::fsync(temp.fd()) != 0 && errno != EINVAL)) {
    fail(path, describe_errno(errno, target.parent_path()));
  }
  if (const int close_error = temp.close(); close_error != 0) {
    fail(path, describe_errno(close_error, target.parent_path()));
  }
  if (std::rename(temp.name().c_str(), path.c_str()) != 0) {
    fail(path, describe_errno(errno, target.parent_path()));
  }
  temp.keep();
}

}  // namespace zev::io
