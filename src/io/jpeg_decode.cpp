#include "io/jpeg_decode.h"

// jpeglib.h needs FILE and size_t declared first.
#include <cstddef>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.h"
#include "io/exif_orientation.h"
#include "io/picture_limits.h"
#include "io/setjmp_step.h"

// libjpeg reports errors through a callback that must not return. It jumps back
// (longjmp) to the step that called libjpeg; no C++ object with a destructor lives in the
// frames that the jump leaves, so each step is a small lambda run by run_step() (io/setjmp_step.h).

namespace zev::io {
namespace {

constexpr std::size_t kInputPiece = 64 * 1024;
constexpr std::size_t kMaxSegment = 65535;  // a segment's length field is 16 bits
constexpr int kBandRows = 16;

// Everything that libjpeg's callbacks reach, found through client_data.
struct JpegSession {
  explicit JpegSession(QIODevice& device) : content(device), input(kInputPiece) {
    info.err = jpeg_std_error(&errors);
    info.client_data = this;
  }
  ~JpegSession() {
    if (created) {
      jpeg_destroy_decompress(&info);
    }
  }
  JpegSession(const JpegSession&) = delete;
  JpegSession& operator=(const JpegSession&) = delete;

  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  jpeg_source_mgr source{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  QIODevice& content;
  std::vector<JOCTET> input;
  std::vector<std::uint8_t> segment;  // an APP1 segment while it is examined
  int orientation = 1;
  bool created = false;
  char failure[JMSG_LENGTH_MAX] = "";
  const char* cause = nullptr;  // set when the failure is ours rather than libjpeg's
};

JpegSession& session_of(j_common_ptr common) {
  return *static_cast<JpegSession*>(common->client_data);
}
JpegSession& session_of(j_decompress_ptr info) {
  return *static_cast<JpegSession*>(info->client_data);
}

[[noreturn]] void fail_with(JpegSession& session, const char* cause) {
  session.cause = cause;
  std::longjmp(session.jump, 1);
}

[[noreturn]] void on_error(j_common_ptr common) {
  JpegSession& session = session_of(common);
  (*common->err->format_message)(common, session.failure);
  std::longjmp(session.jump, 1);
}

// Warnings let libjpeg go on with a damaged file, except data that ends inside a scan:
// libjpeg would fill the rest with grey, so the file counts as damaged, as it always has.
void on_message(j_common_ptr common, int level) {
  if (level < 0 && common->err->msg_code == JWRN_HIT_MARKER) {
    on_error(common);
  }
  if (level < 0) {
    ++common->err->num_warnings;
  }
}

void start_source(j_decompress_ptr) {}
void end_source(j_decompress_ptr) {}

// The next piece of the file; past its end an end-of-image marker, as libjpeg asks.
boolean fill_input(j_decompress_ptr info) {
  JpegSession& session = session_of(info);
  qint64 got = session.content.read(reinterpret_cast<char*>(session.input.data()),
                                    static_cast<qint64>(session.input.size()));
  if (got <= 0) {
    session.input[0] = 0xFF;
    session.input[1] = JPEG_EOI;
    got = 2;
  }
  session.source.next_input_byte = session.input.data();
  session.source.bytes_in_buffer = static_cast<std::size_t>(got);
  return TRUE;
}

void skip_input(j_decompress_ptr info, long count) {
  jpeg_source_mgr& source = *info->src;
  while (count > static_cast<long>(source.bytes_in_buffer)) {
    count -= static_cast<long>(source.bytes_in_buffer);
    fill_input(info);
  }
  if (count > 0) {
    source.next_input_byte += count;
    source.bytes_in_buffer -= static_cast<std::size_t>(count);
  }
}

JOCTET next_byte(j_decompress_ptr info) {
  if (info->src->bytes_in_buffer == 0) {
    fill_input(info);
  }
  --info->src->bytes_in_buffer;
  return *info->src->next_input_byte++;
}

// APP1 segments: the first EXIF orientation other than 1 is kept, the rest skipped. One
// segment at a time is held (at most 64 KB), however many the file has.
boolean read_app1(j_decompress_ptr info) {
  JpegSession& session = session_of(info);
  const int high = next_byte(info);
  const long length = ((high << 8) | next_byte(info)) - 2L;
  if (length <= 0 || session.orientation != 1) {
    skip_input(info, length);
    return TRUE;
  }
  session.segment.resize(static_cast<std::size_t>(length));
  std::size_t copied = 0;
  while (copied < session.segment.size()) {
    if (info->src->bytes_in_buffer == 0) {
      fill_input(info);
    }
    const std::size_t count = std::min(info->src->bytes_in_buffer, session.segment.size() - copied);
    std::copy_n(info->src->next_input_byte, count, session.segment.begin() + copied);
    info->src->next_input_byte += count;
    info->src->bytes_in_buffer -= count;
    copied += count;
  }
  session.orientation = jpeg_app1_orientation(session.segment);
  return TRUE;
}

// Each scan costs a pass over the whole picture, so the scans are bounded by their work.
void watch_scans(j_common_ptr common) {
  const auto* info = reinterpret_cast<j_decompress_ptr>(common);
  const qint64 pixels = qint64{info->image_width} * info->image_height;
  if (info->input_scan_number > kMaxJpegScans ||
      info->input_scan_number * pixels > kMaxJpegScanPixels) {
    fail_with(session_of(common), "the file has more scans than a picture of its size needs");
  }
}

[[noreturn]] void fail(const JpegSession& session, const std::string& path,
                       const DecodeBudget& budget) {
  std::string cause;
  if (session.errors.msg_code == JERR_NO_BACKING_STORE) {
    budget.refuse(path);  // what libjpeg holds went over what is left of the budget
  }
  if (session.cause != nullptr) {
    cause = session.cause;
  } else if (session.errors.msg_code == JERR_OUT_OF_MEMORY) {
    cause = "not enough memory to decode the picture";
  } else {
    cause = std::string("the file is damaged or incomplete (") + session.failure + ")";
  }
  refuse_picture(path, cause);
}

void set_up(JpegSession& session) {
  session.errors.error_exit = on_error;
  session.errors.emit_message = on_message;
  session.source.init_source = start_source;
  session.source.fill_input_buffer = fill_input;
  session.source.skip_input_data = skip_input;
  session.source.resync_to_restart = jpeg_resync_to_restart;
  session.source.term_source = end_source;
  session.progress.progress_monitor = watch_scans;
  session.segment.reserve(kMaxSegment);
}

bool read_header(JpegSession& session) {
  return run_step(session.jump, [&] {
    jpeg_create_decompress(&session.info);
    session.created = true;
    session.info.client_data = &session;
    session.info.src = &session.source;
    session.info.progress = &session.progress;
    jpeg_set_marker_processor(&session.info, JPEG_APP0 + 1, read_app1);
    jpeg_read_header(&session.info, TRUE);
  });
}

// Adobe's inverted CMYK, as Photoshop writes it, to RGB: each ink scaled by the black.
void cmyk_to_rgba(std::span<render::Rgba> row) {
  for (render::Rgba& p : row) {
    const int k = p.a;
    p = render::Rgba{static_cast<std::uint8_t>(k * p.r / 255),
                     static_cast<std::uint8_t>(k * p.g / 255),
                     static_cast<std::uint8_t>(k * p.b / 255), 255};
  }
}

}  // namespace

bool is_jpeg(const QByteArray& start) {
  return start.startsWith("\xFF\xD8");
}

render::Picture decode_jpeg(QIODevice& content, const std::string& path, DecodeBudget& budget) {
  content.seek(0);
  JpegSession session(content);
  set_up(session);
  if (!read_header(session)) {
    fail(session, path, budget);
  }
  jpeg_decompress_struct& info = session.info;
  const int width = static_cast<int>(info.image_width);
  const int height = static_cast<int>(info.image_height);
  if (exceeds_picture_limit(QSize(width, height), 4)) {
    refuse_too_large(path, width, height);
  }
  DecodeBudget::Share kept(budget, qint64{width} * height * 4, path);
  // libjpeg's own memory (a progressive file's coefficients) gets what is left.
  info.mem->max_memory_to_use = static_cast<long>(std::max<qint64>(budget.left(), 1));
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  if (!run_step(session.jump, [&] { jpeg_start_decompress(&info); })) {
    fail(session, path, budget);
  }
  const int orientation = session.orientation;
  render::Raster picture = render::Raster::for_overwrite(
      upright_width(orientation, width, height), upright_height(orientation, width, height));
  // Stored rows go straight into the picture when it keeps them as they are, otherwise a
  // band of them at a time into `band` and from there to their upright places.
  render::Raster band =
      orientation == 1 ? render::Raster() : render::Raster::for_overwrite(width, kBandRows);
  JSAMPROW rows[kBandRows];
  const bool decoded = run_step(session.jump, [&] {
    while (info.output_scanline < info.output_height) {
      const int first = static_cast<int>(info.output_scanline);
      const int count = std::min(kBandRows, height - first);
      for (int r = 0; r < count; ++r) {
        auto row = orientation == 1 ? picture.row(first + r) : band.row(r);
        rows[r] = reinterpret_cast<JSAMPROW>(row.data());
      }
      for (int done = 0; done < count;) {
        const auto got =
            jpeg_read_scanlines(&info, rows + done, static_cast<JDIMENSION>(count - done));
        if (got == 0) {
          fail_with(session, "the file is damaged or incomplete");
        }
        done += static_cast<int>(got);
      }
      for (int r = 0; r < count && cmyk; ++r) {
        cmyk_to_rgba(
            std::span(reinterpret_cast<render::Rgba*>(rows[r]), static_cast<std::size_t>(width)));
      }
      if (orientation != 1) {
        place_upright(picture, orientation, height, first, band, count);
      }
    }
  });
  if (!decoded) {
    fail(session, path, budget);
  }
  // libjpeg's memory goes with the session; the picture's stays taken.
  kept.keep();
  return render::Picture{std::move(picture), false, render::Opacity::opaque};
}

}  // namespace zev::io
