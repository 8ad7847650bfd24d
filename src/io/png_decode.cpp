#include "io/png_decode.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/error.h"
#include "io/exif_orientation.h"
#include "io/picture_limits.h"
#include "io/setjmp_step.h"

// libpng reports errors through a callback that must not return: it jumps back (longjmp)
// to the step that called libpng. No C++ object with a destructor lives in the frames
// that the jump leaves, so each step is a small lambda run by run_step() below.

namespace zev::io {
namespace {

constexpr std::size_t kInputPiece = 64 * 1024;
constexpr png_uint_32 kMaxSide = 1'000'000;           // libpng's own default
constexpr png_alloc_size_t kMaxChunkBytes = 1 << 20;  // eXIf and the palette are far smaller
constexpr png_uint_32 kMaxKeptChunks = 128;

// Known ancillary chunks that the picture does not need, skipped as unknown ones are.
constexpr png_byte kIgnoredChunks[] =
    "bKGD\0cHRM\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0sTER\0"
    "tEXt\0tIME\0zTXt";
constexpr int kIgnoredChunkCount = 17;

// Everything that libpng's callbacks reach.
struct PngSession {
  explicit PngSession(QIODevice& device) : content(device), input(kInputPiece) {}
  ~PngSession() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
  PngSession(const PngSession&) = delete;
  PngSession& operator=(const PngSession&) = delete;

  png_structp png = nullptr;
  png_infop info = nullptr;
  QIODevice& content;
  std::vector<png_byte> input;  // [next, end) not yet handed to libpng
  std::size_t next = 0;
  std::size_t end = 0;
  png_uint_32 height = 0;
  bool rows_done = false;  // every row decoded: libpng wanted more only to check the rest
  const char* cause = nullptr;
  char failure[200] = "";
};

PngSession& session_of(png_structp png) {
  return *static_cast<PngSession*>(png_get_error_ptr(png));
}

[[noreturn]] void on_error(png_structp png, png_const_charp message) {
  PngSession& session = session_of(png);
  std::snprintf(session.failure, sizeof session.failure, "%s", message);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// Whether libpng has decoded every row: it then reads on only to reach the end of the
// compressed data, which a hostile file makes inflate for minutes.
bool every_row_decoded(png_structp png, const PngSession& session) {
  return png_get_current_pass_number(png) >= 7 || png_get_current_row_number(png) >= session.height;
}

void read_input(png_structp png, png_bytep data, png_size_t length) {
  PngSession& session = *static_cast<PngSession*>(png_get_io_ptr(png));
  if (session.height > 0 && every_row_decoded(png, session)) {
    session.rows_done = true;
    png_longjmp(png, 1);
  }
  while (length > 0) {
    if (session.next == session.end) {
      const qint64 got = session.content.read(reinterpret_cast<char*>(session.input.data()),
                                              static_cast<qint64>(session.input.size()));
      if (got <= 0) {
        png_error(png, "the file ends early");
      }
      session.next = 0;
      session.end = static_cast<std::size_t>(got);
    }
    const std::size_t count = std::min(length, session.end - session.next);
    std::memcpy(data, session.input.data() + session.next, count);
    session.next += count;
    data += count;
    length -= count;
  }
}

[[noreturn]] void fail(const PngSession& session, const std::string& path) {
  refuse_picture(path,
                 session.cause != nullptr
                     ? std::string(session.cause)
                     : std::string("the file is damaged or incomplete (") + session.failure + ")");
}

void set_limits(png_structp png) {
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_chunk_cache_max(png, kMaxKeptChunks);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks, kIgnoredChunkCount);
}

// What the file's header says about the picture, and the conversions to 8-bit RGBA.
struct Layout {
  int width = 0;
  int height = 0;
  bool indexed = false;
  bool opaque = false;
  bool interlaced = false;
  int orientation = 1;
};

Layout convert_to_rgba(png_structp png, png_infop info) {
  Layout layout;
  layout.width = static_cast<int>(png_get_image_width(png, info));
  layout.height = static_cast<int>(png_get_image_height(png, info));
  const int depth = png_get_bit_depth(png, info);
  const int type = png_get_color_type(png, info);
  const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  const bool grey = (type & PNG_COLOR_MASK_COLOR) == 0;
  // As Qt's reader has always had it: grey of under 8 bits, and 8-bit grey with a
  // transparent value, count as palette pictures (scaled by the nearest pixel).
  layout.indexed = type == PNG_COLOR_TYPE_PALETTE ||
                   (type == PNG_COLOR_TYPE_GRAY && (depth < 8 || (depth == 8 && transparency)));
  layout.opaque = (type & PNG_COLOR_MASK_ALPHA) == 0 && !transparency;
  layout.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  if (type == PNG_COLOR_TYPE_PALETTE) {
    png_set_palette_to_rgb(png);
  }
  if (grey && depth < 8) {
    png_set_expand_gray_1_2_4_to_8(png);
  }
  if (transparency) {
    png_set_tRNS_to_alpha(png);
  }
  if (depth == 16) {
    png_set_scale_16(png);
  }
  if (grey) {
    png_set_gray_to_rgb(png);
  }
  if (layout.opaque) {
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_uint_32 exif_size = 0;
  png_bytep exif = nullptr;
  if (png_get_eXIf_1(png, info, &exif_size, &exif) != 0 && exif != nullptr) {
    layout.orientation = exif_orientation({exif, exif_size});
  }
  return layout;
}

}  // namespace

bool is_png(const QByteArray& start) {
  return start.startsWith("\x89PNG\r\n\x1a\n");
}

render::Picture decode_png(QIODevice& content, const std::string& path, DecodeBudget& budget) {
  content.seek(0);
  PngSession session(content);
  session.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &session, on_error, on_warning);
  if (session.png == nullptr || (session.info = png_create_info_struct(session.png)) == nullptr) {
    refuse_picture(path, "not enough memory to decode the picture");
  }
  Layout layout;
  int passes = 1;
  const bool header_read = run_step(png_jmpbuf(session.png), [&] {
    set_limits(session.png);
    png_set_read_fn(session.png, &session, read_input);
    png_read_info(session.png, session.info);
    layout = convert_to_rgba(session.png, session.info);
    passes = png_set_interlace_handling(session.png);
    png_read_update_info(session.png, session.info);
  });
  if (!header_read) {
    fail(session, path);
  }
  if (png_get_rowbytes(session.png, session.info) !=
      static_cast<png_size_t>(layout.width) * sizeof(render::Rgba)) {
    refuse_picture(path, "the file is damaged or incomplete (an unexpected pixel layout)");
  }
  if (exceeds_picture_limit(QSize(layout.width, layout.height), 4)) {
    refuse_too_large(path, layout.width, layout.height);
  }
  // A picture turned upright is copied once more.
  const qint64 bytes = qint64{layout.width} * layout.height * 4;
  DecodeBudget::Share kept(budget, bytes, path);
  const DecodeBudget::Share turned(budget, layout.orientation == 1 ? 0 : bytes, path);
  kept.keep();
  render::Raster pixels = render::Raster::for_overwrite(layout.width, layout.height);
  session.height = static_cast<png_uint_32>(layout.height);
  const bool decoded = run_step(png_jmpbuf(session.png), [&] {
    for (int pass = 0; pass < passes; ++pass) {
      for (int y = 0; y < layout.height; ++y) {
        png_read_row(session.png, reinterpret_cast<png_bytep>(pixels.row(y).data()), nullptr);
      }
    }
  });
  if (!decoded && !session.rows_done) {
    fail(session, path);
  }
  // A picture with an alpha channel whose alpha is 255 throughout scales as an opaque one.
  const render::Opacity opacity =
      layout.opaque ? render::Opacity::opaque : render::opacity_of(pixels);
  if (layout.orientation == 1) {
    return render::Picture{std::move(pixels), layout.indexed, opacity};
  }
  render::Raster upright = render::Raster::for_overwrite(
      upright_width(layout.orientation, layout.width, layout.height),
      upright_height(layout.orientation, layout.width, layout.height));
  place_upright(upright, layout.orientation, layout.height, 0, pixels, layout.height);
  return render::Picture{std::move(upright), layout.indexed, opacity};
}

}  // namespace zev::io
