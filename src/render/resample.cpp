#include "render/resample.h"

// Lanczos-3 resampling in two separable passes.
//
// Geometry. Source pixel j covers [j, j + 1); output pixel i of an axis scaled from `in`
// to `out` pixels has its centre at (i + 0.5) * in / out, so the tap at source pixel j
// sits at the distance d = (j + 0.5) - (i + 0.5) * in / out. The kernel is sinc(x) *
// sinc(x / 3) for |x| < 3. When the axis shrinks, the kernel is stretched by the
// reduction factor f = in / out: it is evaluated at d / f and reaches 3 * f source pixels
// to each side, so every source pixel contributes. Taps that fall outside the picture are
// dropped and the remaining weights are normalised to sum 1.
//
// Fixed point. Each window's weights are whole numbers with `bits` fraction bits that sum
// to exactly 1 << bits, so a uniform picture stays exactly uniform. Channel values
// between and after the passes are int16 "working values" with about six fraction bits:
// an opaque picture's 8-bit value times 64, a premultiplied value times 255 / 4 (see
// Alpha). The fraction bits keep what premultiplication and the first pass would
// otherwise round away, and a full value of about 16300 leaves int16 room for the
// overshoot of the negative lobes (and negative values for the undershoot), so nothing is
// clamped between the passes and the pass order changes only rounding.
//
// Weight precision. An axis's tap count, its fraction bits and the pass order follow from
// the sizes alone, through bounds that hold for every window (|weight| below 1.5 / f, the
// sum of |weight| below 2), never from the windows themselves. So one output row needs
// only its own window, and any band of rows comes out exactly as it does in the whole
// picture. A pass normally holds int16 weights, as many bits as keep (a) the largest
// weight inside int16 and (b) a window's sum of |weight * value| inside the int32
// accumulator: about 21 bits when it reads 8-bit values, 14 when it reads working values.
// Rounding the weights moves a result by at most taps / 2^bits of full scale; where that
// could exceed 1/128 (two 8-bit steps), which happens only for reductions by more than
// about 20, the pass holds int64 weights instead, with as many fraction bits as keep them
// inside int32 (up to 44), in int64 sums, made one window at a time from a sampled table
// of the kernel (Int64Window), so that any reduction factor keeps the Lanczos result.
// Each pass rounds to the nearest working value; the end result is rounded to 8 bits and
// clamped to 0..255.
//
// Alpha. A picture with any alpha below 255 is premultiplied before the first pass:
// colour * alpha / 4 and alpha * 255 / 4, both rounded, which is colour * alpha / 255 and
// alpha on the scale 255 / 4 and needs only a 16-bit multiply and shift. After the second
// pass colour is divided by the resampled alpha, before that alpha is clamped, so an edge
// that overshoots keeps its colour. Where alpha rounds to 0 the colour is 0: fully
// transparent parts come out black. An all-opaque picture skips premultiplication, which
// would be the identity.
//
// Speed. The int16 weights of each output pixel cover a window of `taps` source pixels,
// the same count for the whole axis (padded to whole steps of the vector loops,
// kStepTaps) and always inside the picture, so the inner loops (resample_simd.h) run over
// whole steps without bounds checks. Each pass reads only the source rows and pixels
// that the wanted output rows reach.

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/error.h"
#include "render/lanczos_weights.h"
#include "render/resample_simd.h"
#include "render/row_sources.h"
#include "render/weight_tables.h"

namespace zev::render {
namespace {

using namespace lanczos;

constexpr std::int64_t kPremultipliedOne = 255 * 255 / 4;  // alpha 255, premultiplied scale
constexpr std::int64_t kLimit = 32767;                     // largest working value a pass reads

// Passes with int64 weights: made a piece at a time, each piece read from every line
// while its weights are in the cache, so that memory stays bounded for windows of
// millions of taps (a picture one pixel high and millions wide, or the reverse). The
// sums are exact, so the order of pieces and lines does not matter.

// The source pixels of a piece, read at once: 128 KB of one window's weights.
constexpr int kInt64Piece = 16384;

// Calls add(first, size, weights) with the rounded weights of the window's source pixels
// [first, first + size), up to `most` at a time into `piece`, then once more for the rest
// that the largest weight takes (Int64Window::Rest).
template <typename AddPiece>
void for_each_piece(const PassAxis& pass, int i, int most, std::vector<std::int64_t>& piece,
                    AddPiece add) {
  Int64Window window(pass.axis, i, pass.bits);
  piece.resize(static_cast<std::size_t>(std::min(most, window.size())));
  for (int done = 0; done < window.size(); done += most) {
    const int size = std::min(most, window.size() - done);
    window.rounded_weights(done, size, piece.data());
    add(window.first() + done, size, piece.data());
  }
  const Int64Window::Rest rest = window.rest();
  add(window.first() + rest.position, 1, &rest.difference);
}

// A window of a horizontal pass with int64 weights while the pieces it reaches are read.
struct OpenWindow {
  int x;
  Int64Window window;
  std::vector<std::int64_t> sums;     // kChannels a line
  std::vector<std::int64_t> weights;  // its taps in the current piece
  int from = 0;                       // the first of them, in the window's order
  int end() const { return window.first() + window.size(); }
};

// Horizontal: output pixels [0, out) of `lines` rows of the source, from `first_line`.
// The source columns go a piece at a time: each piece of every line is read (and
// premultiplied) once, by every window that reaches into it, whose weights for it are
// made once; a window's sums are rounded once its last piece is in.
template <typename Source>
Values int64_horizontal_pass(Source& src, int first_line, int lines, const PassAxis& pass,
                             std::size_t stride) {
  using T = std::remove_cvref_t<decltype(*src.pixels(0, 0, 0))>;
  const int shift = shift_for<T>(pass.bits);
  Values dst(stride * static_cast<std::size_t>(lines));
  std::vector<OpenWindow> open;
  std::vector<const T*> taps(static_cast<std::size_t>(std::min(kInt64Piece, pass.axis.in)));
  int next = 0;
  for (int lo = 0; lo < pass.axis.in; lo += kInt64Piece) {
    const int hi = std::min(lo + kInt64Piece, pass.axis.in);
    // Windows open where they begin, which taps_with_weight tells without their weights.
    for (; next < pass.axis.out && taps_with_weight(pass.axis, next).first < hi; ++next) {
      open.push_back({next,
                      Int64Window(pass.axis, next, pass.bits),
                      std::vector<std::int64_t>(static_cast<std::size_t>(lines) * kChannels),
                      {}});
    }
    for (OpenWindow& w : open) {
      const int first = std::max(lo, w.window.first());
      w.from = first - w.window.first();
      w.weights.resize(static_cast<std::size_t>(std::max(0, std::min(hi, w.end()) - first)));
      w.window.rounded_weights(w.from, static_cast<int>(w.weights.size()), w.weights.data());
    }
    for (int y = 0; y < lines; ++y) {
      const T* pixels = src.pixels(first_line + y, lo, hi - lo);
      for (int k = 0; k < hi - lo; ++k) {
        taps[static_cast<std::size_t>(k)] = pixels + static_cast<std::size_t>(k) * kChannels;
      }
      for (OpenWindow& w : open) {
        wide_sums(taps.data() + (w.window.first() + w.from - lo), w.weights.data(),
                  static_cast<int>(w.weights.size()), kChannels, w.sums.data() + y * kChannels);
      }
    }
    // Windows that end in this piece take the rest that their largest weight takes
    // (Int64Window::Rest), and are done.
    std::erase_if(open, [&](OpenWindow& w) {
      if (w.end() > hi) {
        return false;
      }
      const Int64Window::Rest rest = w.window.rest();
      for (int y = 0; y < lines; ++y) {
        const T* pixel = src.pixels(first_line + y, w.window.first() + rest.position, 1);
        wide_sums(&pixel, &rest.difference, 1, kChannels, w.sums.data() + y * kChannels);
        std::int16_t* out = dst.data() + static_cast<std::size_t>(y) * stride +
                            static_cast<std::size_t>(w.x) * kChannels;
        for (int c = 0; c < kChannels; ++c) {
          out[c] = to_working(w.sums[static_cast<std::size_t>(y * kChannels + c)], shift);
        }
      }
      return true;
    });
  }
  return dst;
}

// Vertical: output rows [from, from + count) of `values` values each, the rows of a
// window asked for a piece at a time, at most as many as the source keeps valid at once
// (it may make them as they are asked for).
template <typename Source>
Values int64_vertical_pass(Source& src, int values, const PassAxis& pass, int from, int count) {
  using T = std::remove_cvref_t<decltype(*src.row(0))>;
  const int shift = shift_for<T>(pass.bits);
  const auto width = static_cast<std::size_t>(values);
  Values dst(width * static_cast<std::size_t>(count));
  std::vector<std::int64_t> piece;
  std::vector<std::int64_t> sums(width);
  std::vector<const T*> rows;
  const auto add = [&](int first, int size, const std::int64_t* weights) {
    rows.resize(static_cast<std::size_t>(size));
    for (int k = 0; k < size; ++k) {
      rows[static_cast<std::size_t>(k)] = src.row(first + k);
    }
    wide_sums(rows.data(), weights, size, values, sums.data());
  };
  for (int n = 0; n < count; ++n) {
    std::fill(sums.begin(), sums.end(), 0);
    for_each_piece(pass, from + n, std::min(kInt64Piece, src.held()), piece, add);
    std::int16_t* line = dst.data() + static_cast<std::size_t>(n) * width;
    for (std::size_t v = 0; v < width; ++v) {
      line[v] = to_working(sums[v], shift);
    }
  }
  return dst;
}

// Horizontal pass over `lines` rows of a source from `first_line`: each row becomes
// `out` pixels, `stride` values apart.
template <typename Source>
Values horizontal_pass(Source& src, int first_line, int lines, const PassAxis& pass,
                       std::size_t stride, WeightTables& tables) {
  if (!pass.int16_weights) {
    return int64_horizontal_pass(src, first_line, lines, pass, stride);
  }
  Values dst(stride * static_cast<std::size_t>(lines));
  const std::shared_ptr<const PassWeights> weights = tables.horizontal(pass);
  for (int y = 0; y < lines; ++y) {
    horizontal_row(src.row(first_line + y), *weights,
                   dst.data() + static_cast<std::size_t>(y) * stride);
  }
  return dst;
}

// Vertical pass: output rows [from, from + count) of `values` values each, from the rows
// of the source.
template <typename Source>
Values vertical_pass(Source& src, int values, const PassAxis& pass, int from, int count,
                     WeightTables& tables) {
  if (!pass.int16_weights) {
    return int64_vertical_pass(src, values, pass, from, count);
  }
  using T = std::remove_cvref_t<decltype(*src.row(0))>;
  const auto width = static_cast<std::size_t>(values);
  Values dst(width * static_cast<std::size_t>(count));
  const std::shared_ptr<const PassWeights> weights = tables.vertical(pass, from, count);
  std::vector<const T*> rows(static_cast<std::size_t>(pass.taps));
  for (int n = 0; n < count; ++n) {
    const int first = weights->table.first[static_cast<std::size_t>(n)];
    for (int k = 0; k < pass.taps; ++k) {
      rows[static_cast<std::size_t>(k)] = src.row(first + k);
    }
    vertical_row(rows.data(), *weights, n, values,
                 dst.data() + static_cast<std::size_t>(n) * width);
  }
  return dst;
}

// The source pixels that the window of output pixel i covers, as its pass reads them.
TapRange window_reach(const PassAxis& pass, int i) {
  if (!pass.int16_weights) {
    return taps_with_weight(pass.axis, i);
  }
  const int first = int16_table(pass, i, 1).first[0];
  return {first, first + pass.taps};
}

struct Plan {
  Axis x;
  Axis y;
  bool horizontal_first;
  RowWindow rows;
};

// Picks the order that costs fewer multiplications for the whole picture, whichever
// rows are wanted: the order changes rounding, and a band of rows must come out as it
// does in the whole picture.
Plan plan_passes(const Raster& src, int width, int height, RowWindow rows) {
  const Axis x{src.width(), width};
  const Axis y{src.height(), height};
  // The multiplications of a pass that makes `outputs` pixels on each of `lines` lines.
  const auto cost_of = [](Axis axis, int outputs, int lines) {
    return static_cast<std::int64_t>(window_taps(axis)) * outputs * lines;
  };
  const std::int64_t horizontal_first = cost_of(x, width, y.in) + cost_of(y, width, height);
  const std::int64_t vertical_first = cost_of(y, x.in, height) + cost_of(x, width, height);
  return Plan{x, y, horizontal_first <= vertical_first, rows};
}

// The source rows that the horizontal-first plan reads: those that the windows of the
// wanted rows reach.
TapRange rows_read_first(const Plan& plan) {
  const PassAxis pass = pass_axis(plan.y, kLimit);
  return {window_reach(pass, plan.rows.first).first,
          window_reach(pass, plan.rows.first + plan.rows.count - 1).end};
}

// Rows that a vertical pass reads down their columns, padded to an odd number of cache
// lines: the rows of a window then fall into every set of the cache. Unpadded rows of 256
// pixels (2 KB) would all meet in two sets, where a window of 48 of them no longer fits,
// and every row would come from the next cache level. Rows shorter than 16 lines are not
// padded: padding would add much to their memory (a picture may have millions of rows),
// and a window of them falls into many sets anyway.
std::size_t column_read_stride(int values) {
  constexpr std::size_t kLine = 64 / sizeof(std::int16_t);
  const auto count = static_cast<std::size_t>(values);
  const std::size_t lines = (count + kLine - 1) / kLine;
  return lines >= 16 ? (lines | 1) * kLine : count;
}

template <typename Source>
Values horizontal_then_vertical(Source& src, const Plan& plan, std::int64_t max_input,
                                WeightTables& tables) {
  const TapRange lines = rows_read_first(plan);
  const int values = plan.x.out * kChannels;
  const std::size_t stride = column_read_stride(values);
  const Values middle = horizontal_pass(src, lines.first, lines.end - lines.first,
                                        pass_axis(plan.x, max_input), stride, tables);
  Rows<std::int16_t> rows{middle.data(), stride, lines.first};
  return vertical_pass(rows, values, pass_axis(plan.y, kLimit), plan.rows.first, plan.rows.count,
                       tables);
}

template <typename Source>
Values vertical_then_horizontal(Source& src, const Plan& plan, std::int64_t max_input,
                                WeightTables& tables) {
  const Values middle = vertical_pass(src, plan.x.in * kChannels, pass_axis(plan.y, max_input),
                                      plan.rows.first, plan.rows.count, tables);
  Rows<std::int16_t> rows{middle.data(), static_cast<std::size_t>(plan.x.in) * kChannels};
  return horizontal_pass(rows, 0, plan.rows.count, pass_axis(plan.x, kLimit),
                         static_cast<std::size_t>(plan.x.out) * kChannels, tables);
}

// The passes on 8-bit values, for a picture known to be opaque.
Values resample_opaque(const Raster& src, const Plan& plan, WeightTables& tables) {
  Rows<std::uint8_t> rows = bytes_of(src);
  return plan.horizontal_first ? horizontal_then_vertical(rows, plan, 255, tables)
                               : vertical_then_horizontal(rows, plan, 255, tables);
}

// A vertical pass with int64 weights reads each row for several windows in turn: as
// many of them as fit a few megabytes are kept, so that a narrow picture is
// premultiplied only once.
int int64_rows_held(const PassAxis& pass, int width) {
  constexpr std::size_t kBytes = std::size_t{8} << 20;
  const std::size_t row_bytes = static_cast<std::size_t>(width) * kChannels * sizeof(std::int16_t);
  const std::size_t fit = std::max<std::size_t>(1, std::bit_floor(kBytes / row_bytes));
  return static_cast<int>(std::min(fit, std::bit_ceil(static_cast<std::size_t>(pass.taps))));
}

// Rows are premultiplied as the first pass reads them; a vertical pass with int16
// weights holds one window of them at a time.
Values resample_premultiplied(const Raster& src, const Plan& plan, WeightTables& tables) {
  if (plan.horizontal_first) {
    PremultipliedRows rows(src, 1);
    return horizontal_then_vertical(rows, plan, kPremultipliedOne, tables);
  }
  const PassAxis first = pass_axis(plan.y, kPremultipliedOne);
  PremultipliedRows rows(src,
                         first.int16_weights ? first.taps : int64_rows_held(first, src.width()));
  return vertical_then_horizontal(rows, plan, kPremultipliedOne, tables);
}

Raster from_opaque(const Values& values, int width, int height) {
  Raster out = Raster::for_overwrite(width, height);
  auto* dst = reinterpret_cast<std::uint8_t*>(out.pixels().data());
  const std::int16_t* src = values.data();
  constexpr int half = 1 << (kOpaqueFractionBits - 1);
  for (std::size_t v = 0; v < values.size(); ++v) {
    dst[v] = static_cast<std::uint8_t>(std::clamp((src[v] + half) >> kOpaqueFractionBits, 0, 255));
  }
  return out;
}

// Back to straight alpha: colour = premultiplied colour * 255 / alpha, with alpha as
// the passes left it (fraction bits and overshoot included); colour 0 where alpha
// rounds to 0.
Raster from_premultiplied(const Values& values, int width, int height) {
  Raster out(width, height);
  const std::int16_t* src = values.data();
  for (Rgba& pixel : out.pixels()) {
    const std::int32_t alpha = src[3];
    // alpha * 4 / 255, rounded and clamped.
    const auto a8 = static_cast<std::uint8_t>(std::clamp((alpha * 4 + 127) / 255, 0, 255));
    if (alpha > 0 && a8 != 0) {
      const auto straight = [alpha](std::int32_t c) {
        return static_cast<std::uint8_t>(std::clamp((c * 255 + alpha / 2) / alpha, 0, 255));
      };
      pixel = Rgba{straight(src[0]), straight(src[1]), straight(src[2]), a8};
    }
    src += kChannels;
  }
  return out;
}

Raster rows_of(const Raster& src, RowWindow rows) {
  Raster out = Raster::for_overwrite(src.width(), rows.count);
  copy_into(out, src, 0, -rows.first);
  return out;
}

}  // namespace

void check_scale_target(int width, int height) {
  if (width <= 0 || height <= 0) {
    throw Error("cannot scale a picture to " + std::to_string(width) + " x " +
                std::to_string(height) + " pixels");
  }
}

Opacity opacity_of(const Raster& pixels) {
  std::uint8_t all = 255;
  for (const Rgba& pixel : pixels.pixels()) {
    all &= pixel.a;
  }
  return all == 255 ? Opacity::opaque : Opacity::unknown;
}

Raster scale_lanczos_rows(const Raster& src, int width, int height, RowWindow rows, Opacity opacity,
                          WeightTables& tables) {
  check_scale_target(width, height);
  assert(rows.first >= 0 && rows.count >= 0 && rows.first + rows.count <= height);
  if (src.width() == width && src.height() == height) {
    return rows_of(src, rows);
  }
  if (src.empty()) {
    throw Error("cannot scale an empty picture");
  }
  if (rows.count == 0) {
    return Raster(width, 0);
  }
  const Plan plan = plan_passes(src, width, height, rows);
  if (opacity == Opacity::opaque) {
    return from_opaque(resample_opaque(src, plan, tables), width, rows.count);
  }
  return from_premultiplied(resample_premultiplied(src, plan, tables), width, rows.count);
}

}  // namespace zev::render
