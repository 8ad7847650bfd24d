#include "io/png_writer.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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
  std::string message;
};

void on_png_error(png_structp png, png_const_charp message) {
  static_cast<PngErrorTrap*>(png_get_error_ptr(png))->message = message;
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// Encodes into an open stream. Returns an empty string or libpng's error message.
// Kept free of C++ objects with destructors between setjmp and longjmp.
std::string encode(std::FILE* out, const render::Raster& image,
                   const std::vector<png_bytep>& rows) {
  PngErrorTrap trap;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &trap, on_png_error,
                                            on_png_warning);
  if (png == nullptr) {
    return "out of memory";
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return trap.message.empty() ? std::string("out of memory") : trap.message;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()),
               static_cast<png_uint_32>(image.height()), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return {};
}

std::string temporary_name_beside(const std::string& path) {
  const std::filesystem::path target(path);
  std::filesystem::path folder = target.parent_path();
  return (folder / ("." + target.filename().string() + ".XXXXXX")).string();
}

}  // namespace

void write_png(const render::Raster& image, const std::string& path) {
  if (path.empty()) {
    fail(path, "empty file name");
  }
  std::string temp = temporary_name_beside(path);
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    fail(path, std::strerror(errno));
  }
  std::FILE* out = ::fdopen(fd, "wb");
  if (out == nullptr) {
    const int saved = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    fail(path, std::strerror(saved));
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height()));
  for (int y = 0; y < image.height(); ++y) {
    rows[static_cast<std::size_t>(y)] =
        reinterpret_cast<png_bytep>(const_cast<render::Rgba*>(image.row(y).data()));
  }
  std::string problem = encode(out, image, rows);
  // mkstemp creates the file for its owner only; give it the mode a new file gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, 0666 & ~mask) != 0 && problem.empty()) {
    problem = std::strerror(errno);
  }
  if (std::fflush(out) != 0 && problem.empty()) {
    problem = std::strerror(errno);
  }
  if (::fsync(::fileno(out)) != 0 && problem.empty() && errno != EINVAL) {
    problem = std::strerror(errno);
  }
  if (std::fclose(out) != 0 && problem.empty()) {
    problem = std::strerror(errno);
  }
  if (problem.empty() && std::rename(temp.c_str(), path.c_str()) != 0) {
    problem = std::strerror(errno);
  }
  if (!problem.empty()) {
    ::unlink(temp.c_str());
    fail(path, problem);
  }
}

}  // namespace zev::io
