#include "io/png_writer.h"

#include <png.h>

#include <QByteArray>
#include <cstdio>
#include <new>
#include <vector>

#include "base/error.h"
#include "base/in_quotes.h"
#include "io/file_replace.h"

namespace zev::io {
namespace {

// What libpng's callbacks share with the encoder: the growing file and the last error.
struct EncodeState {
  QByteArray* out = nullptr;
  char message[256] = "";
};

void on_png_error(png_structp png, png_const_charp message) {
  auto* state = static_cast<EncodeState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// No exception may pass through libpng's C frames: running out of memory becomes a
// libpng error.
void on_png_write(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<EncodeState*>(png_get_io_ptr(png));
  try {
    state->out->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void on_png_flush(png_structp) {}

// Encodes into `state.out`: IHDR, IDAT and IEND only. Returns false with libpng's
// message in `state` on failure. No object with a destructor lives between setjmp and
// longjmp.
bool encode(const render::Raster& image, png_bytepp rows, EncodeState& state) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, on_png_error, on_png_warning);
  if (png == nullptr) {
    std::snprintf(state.message, sizeof state.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(state.message, sizeof state.message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &state, on_png_write, on_png_flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()),
               static_cast<png_uint_32>(image.height()), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The DDS script, which converts every set that "Create Set" writes, undoes these three
  // filters on whole rows at once; Average and Paeth would cost it a loop over each byte.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE | PNG_FILTER_SUB | PNG_FILTER_UP);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void write_png(const render::Raster& image, const std::string& path) {
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height()));
  for (int y = 0; y < image.height(); ++y) {
    rows[static_cast<std::size_t>(y)] =
        reinterpret_cast<png_bytep>(const_cast<render::Rgba*>(image.row(y).data()));
  }
  QByteArray bytes;
  EncodeState state;
  state.out = &bytes;
  if (!encode(image, rows.data(), state)) {
    throw Error("cannot write " + in_quotes(path) + ": " + state.message);
  }
  replace_file(path, bytes);
}

}  // namespace zev::io
