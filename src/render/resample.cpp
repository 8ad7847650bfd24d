#include "render/resample.h"

// Lanczos-3 resampling in two separable passes.
//
// Geometry. Source pixel j covers [j, j + 1); output pixel i of an axis scaled from
// `in` to `out` pixels has its centre at (i + 0.5) * in / out, so the tap at source
// pixel j sits at the distance d = (j + 0.5) - (i + 0.5) * in / out. The kernel is
// sinc(x) * sinc(x / 3) for |x| < 3. When the axis shrinks, the kernel is stretched by
// the reduction factor f = in / out: it is evaluated at d / f and reaches 3 * f source
// pixels to each side, so every source pixel contributes. Taps that fall outside the
// picture are dropped and the remaining weights are normalised to sum 1.
//
// Fixed point. Each weight table holds int16 weights with `bits` fraction bits that sum
// to exactly 1 << bits, so a uniform picture stays exactly uniform. Channel values
// between and after the passes are int16 "Q6" numbers: the value times 64. Six fraction
// bits keep the low bits that premultiplication and the first pass would otherwise
// round away, and 255 * 64 = 16320 leaves int16 room for the overshoot of the negative
// lobes (and negative values for the undershoot), so nothing is clamped between the
// passes and the pass order changes nothing but rounding. `bits` is chosen per table as
// large as possible while (a) the largest weight still fits int16 and (b) the sum of
// |weight * value| over a window cannot overflow the int32 accumulator: up to 22 bits
// when a pass reads 8-bit values, about 15 when it reads Q6 values, 14 for enlargement
// (weights near 1). A weight's rounding error is then at most 2^-(bits+1), far below one
// 8-bit step even for thousands of taps. Each pass rounds to the nearest Q6 value;
// the result is rounded to 8 bits and clamped to 0..255 at the end.
//
// Alpha. A picture with any alpha below 255 is premultiplied (colour * alpha / 255, in
// Q6) before the first pass, and after the second pass colour is divided by the
// resampled alpha, before that alpha is clamped, so an edge that overshoots keeps its
// colour. Where alpha rounds to 0 the colour is 0: fully transparent parts come out
// black. An all-opaque picture skips premultiplication, which would be the identity.
//
// Speed. The weights for each output pixel cover a window of `taps` source pixels, the
// same count for the whole axis and always inside the picture, so the inner loops run
// over whole groups without bounds checks. With SSE2 the taps are multiplied in pairs
// with pmaddwd (int16 x int16 summed into int32); without it, plain loops do the same
// arithmetic with the same results. The pass order that costs fewer multiplications
// goes first.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/error.h"

namespace zev::render {
namespace {

constexpr int kChannels = 4;
constexpr int kFractionBits = 6;
constexpr std::int32_t kQ6One = 255 << kFractionBits;  // 255 in Q6
constexpr std::int64_t kQ6Limit = 32767;               // largest Q6 value a pass may read
constexpr double kLobes = 3.0;

void check_target(int width, int height) {
  if (width <= 0 || height <= 0) {
    throw Error("cannot scale a picture to " + std::to_string(width) + " x " +
                std::to_string(height) + " pixels");
  }
}

// ---------------------------------------------------------------------------------
// Weight tables

double sinc(double x) {
  if (x == 0.0) {
    return 1.0;
  }
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

double lanczos3(double x) {
  x = std::fabs(x);
  return x < kLobes ? sinc(x) * sinc(x / kLobes) : 0.0;
}

struct ExactWindow {
  int first = 0;
  std::vector<double> weights;  // normalised to sum 1
};

// The exact weights of one output pixel. The distance is formed from whole numbers,
// ((2j + 1) * out - (2i + 1) * in) / (2 * out) in source pixels (divided by f when
// shrinking: the denominator becomes 2 * in), so mirrored pixels get exactly mirrored
// distances.
ExactWindow exact_window(int in, int out, int i) {
  const bool shrinking = in > out;
  const double denominator = shrinking ? 2.0 * in : 2.0 * out;
  const double support = shrinking ? kLobes * in / out : kLobes;
  const double centre = (2.0 * i + 1.0) * in / (2.0 * out);
  const int lo = std::max(0, static_cast<int>(std::floor(centre - support)) - 1);
  const int hi = std::min(in, static_cast<int>(std::ceil(centre + support)) + 1);
  ExactWindow window;
  double sum = 0.0;
  for (int j = lo; j < hi; ++j) {
    const auto numerator = static_cast<double>((2LL * j + 1) * out - (2LL * i + 1) * in);
    const double weight = lanczos3(numerator / denominator);
    if (weight == 0.0 && window.weights.empty()) {
      continue;
    }
    if (window.weights.empty()) {
      window.first = j;
    }
    window.weights.push_back(weight);
    sum += weight;
  }
  while (!window.weights.empty() && window.weights.back() == 0.0) {
    window.weights.pop_back();
  }
  assert(!window.weights.empty() && sum > 0.0);
  for (double& weight : window.weights) {
    weight /= sum;
  }
  return window;
}

// Exact weights for every output pixel of an axis. The second half mirrors the first,
// so a symmetric picture scales to a symmetric result.
std::vector<ExactWindow> exact_axis(int in, int out) {
  std::vector<ExactWindow> windows(static_cast<std::size_t>(out));
  const int half = (out + 1) / 2;
  for (int i = 0; i < half; ++i) {
    windows[static_cast<std::size_t>(i)] = exact_window(in, out, i);
  }
  for (int i = half; i < out; ++i) {
    const ExactWindow& mirror = windows[static_cast<std::size_t>(out - 1 - i)];
    ExactWindow& window = windows[static_cast<std::size_t>(i)];
    window.first = in - mirror.first - static_cast<int>(mirror.weights.size());
    window.weights.assign(mirror.weights.rbegin(), mirror.weights.rend());
  }
  return windows;
}

struct AxisTable {
  int taps =
      0;  // weights per output pixel; each window [first, first + taps) lies inside the source
  int bits = 0;  // weights have this many fraction bits and sum to exactly 1 << bits
  std::vector<int> first;
  std::vector<std::int16_t> weights;  // `taps` per output pixel
};

int round_up(int value, int multiple) {
  return (value + multiple - 1) / multiple * multiple;
}

// Whether weights with `bits` fraction bits fit int16 and whether a window of them
// times values up to `max_input` fits the int32 accumulator, with room for the sum
// correction and the rounding term.
bool bits_fit(int bits, double max_weight, double max_abs_sum, int taps, std::int64_t max_input) {
  const double one = std::ldexp(1.0, bits);
  const double largest = std::round(max_weight * one) + taps;
  const double accumulated = (max_abs_sum * one + taps) * static_cast<double>(max_input) + one;
  return largest <= 32767.0 && accumulated < 2147483647.0;
}

std::vector<std::int16_t> quantise(const std::vector<double>& weights, int bits) {
  const double one = std::ldexp(1.0, bits);
  std::vector<std::int16_t> fixed(weights.size());
  std::int32_t sum = 0;
  std::size_t largest = 0;
  for (std::size_t k = 0; k < weights.size(); ++k) {
    fixed[k] = static_cast<std::int16_t>(std::lround(weights[k] * one));
    sum += fixed[k];
    if (weights[k] > weights[largest]) {
      largest = k;
    }
  }
  // Rounding leaves the sum a few units off 1 << bits; the largest weight takes the
  // difference, so a uniform picture keeps its exact value.
  fixed[largest] = static_cast<std::int16_t>(fixed[largest] + ((1 << bits) - sum));
  return fixed;
}

// `max_input` is the largest magnitude that the pass reads (255 or kQ6Limit).
AxisTable fixed_axis(const std::vector<ExactWindow>& windows, int in, std::int64_t max_input) {
  AxisTable table;
  double max_weight = 0.0;
  double max_abs_sum = 0.0;
  std::size_t max_count = 0;
  for (const ExactWindow& window : windows) {
    double abs_sum = 0.0;
    for (double weight : window.weights) {
      max_weight = std::max(max_weight, std::fabs(weight));
      abs_sum += std::fabs(weight);
    }
    max_abs_sum = std::max(max_abs_sum, abs_sum);
    max_count = std::max(max_count, window.weights.size());
  }
  table.taps = std::min(round_up(static_cast<int>(max_count), 4), in);
  table.bits = 22;
  while (!bits_fit(table.bits, max_weight, max_abs_sum, table.taps, max_input)) {
    --table.bits;
  }
  assert(table.bits >= kFractionBits + 1);

  const auto taps = static_cast<std::size_t>(table.taps);
  table.first.resize(windows.size());
  table.weights.assign(windows.size() * taps, 0);
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const ExactWindow& window = windows[i];
    // Widen the window to `taps` pixels with zero weights, moved left where it would
    // run past the end of the picture.
    const int first = std::min(window.first, in - table.taps);
    const auto offset = static_cast<std::size_t>(window.first - first);
    const std::vector<std::int16_t> fixed = quantise(window.weights, table.bits);
    table.first[i] = first;
    std::copy(fixed.begin(), fixed.end(), table.weights.begin() + i * taps + offset);
  }
  return table;
}

// Multiplications of a pass that makes `outputs` pixels on each of `lines` lines.
std::int64_t cost_of(const AxisTable& table, int outputs, int lines) {
  return static_cast<std::int64_t>(table.taps) * outputs * lines;
}

// ---------------------------------------------------------------------------------
// Passes. Both read rows of 8-bit or Q6 values (four per pixel) and write Q6 rows.

std::int16_t to_q6(std::int32_t sum, int shift) {
  const std::int32_t value = (sum + (1 << (shift - 1))) >> shift;
  return static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
}

// Shift that turns an accumulated sum into Q6: 8-bit inputs carry no fraction bits.
template <typename T>
int q6_shift(const AxisTable& table) {
  return sizeof(T) == 1 ? table.bits - kFractionBits : table.bits;
}

template <typename T>
const T* window_pixels(const T* src, const AxisTable& table, int x) {
  return src + static_cast<std::size_t>(table.first[static_cast<std::size_t>(x)]) * kChannels;
}

inline const std::int16_t* window_weights(const AxisTable& table, int x) {
  return table.weights.data() + static_cast<std::size_t>(x) * table.taps;
}

// Adds the taps [from, to) of one horizontal window to the four channel sums.
template <typename T>
void add_taps(const T* pixels, const std::int16_t* weights, int from, int to,
              std::int32_t sum[kChannels]) {
  for (int k = from; k < to; ++k) {
    for (int c = 0; c < kChannels; ++c) {
      sum[c] += weights[k] * static_cast<std::int32_t>(pixels[k * kChannels + c]);
    }
  }
}

// The values [from, to) of one vertical output row, from the rows rows[0..taps).
template <typename T>
void vertical_values(const T* const* rows, const std::int16_t* weights, int taps, int shift,
                     std::int16_t* dst, int from, int to) {
  for (int v = from; v < to; ++v) {
    std::int32_t sum = 0;
    for (int k = 0; k < taps; ++k) {
      sum += weights[k] * static_cast<std::int32_t>(rows[k][v]);
    }
    dst[v] = to_q6(sum, shift);
  }
}

#if defined(__SSE2__)

// The weights (a, b) in every pair of int16 lanes, for pmaddwd.
inline __m128i pair_weight(std::int16_t a, std::int16_t b) {
  const auto low = static_cast<std::uint16_t>(a);
  const auto high = static_cast<std::uint16_t>(b);
  return _mm_set1_epi32(static_cast<int>(low | (static_cast<std::uint32_t>(high) << 16)));
}

// Four pixels starting at p, as pixels 0,1 and 2,3 in int16 lanes.
inline void load_four_pixels(const std::int16_t* p, __m128i& p01, __m128i& p23) {
  p01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  p23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
}
inline void load_four_pixels(const std::uint8_t* p, __m128i& p01, __m128i& p23) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  p01 = _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
  p23 = _mm_unpackhi_epi8(bytes, _mm_setzero_si128());
}

inline __m128i round_shift(__m128i sum, int shift) {
  const __m128i rounded = _mm_add_epi32(sum, _mm_set1_epi32(1 << (shift - 1)));
  return _mm_sra_epi32(rounded, _mm_cvtsi32_si128(shift));
}

// Packs eight shifted int32 sums to int16, saturating like to_q6.
inline __m128i pack_q6(__m128i low, __m128i high) {
  return _mm_packs_epi32(low, high);
}

template <typename T>
void horizontal_row(const T* src, std::int16_t* dst, const AxisTable& table, int out) {
  const int shift = q6_shift<T>(table);
  const int groups = table.taps / 4;
  for (int x = 0; x < out; ++x) {
    const std::int16_t* weights = window_weights(table, x);
    const T* pixels = window_pixels(src, table, x);
    __m128i sum_a = _mm_setzero_si128();
    __m128i sum_b = _mm_setzero_si128();
    for (int g = 0; g < groups; ++g) {
      __m128i p01;
      __m128i p23;
      load_four_pixels(pixels + g * 16, p01, p23);
      // (r0 r2 g0 g2 b0 b2 a0 a2) and (r1 r3 g1 g3 b1 b3 a1 a3): pmaddwd then sums
      // each channel over two taps.
      const __m128i even = _mm_unpacklo_epi16(p01, p23);
      const __m128i odd = _mm_unpackhi_epi16(p01, p23);
      const std::int16_t* w = weights + g * 4;
      sum_a = _mm_add_epi32(sum_a, _mm_madd_epi16(even, pair_weight(w[0], w[2])));
      sum_b = _mm_add_epi32(sum_b, _mm_madd_epi16(odd, pair_weight(w[1], w[3])));
    }
    __m128i sum = _mm_add_epi32(sum_a, sum_b);
    if (groups * 4 < table.taps) {  // only for pictures narrower than the padded window
      alignas(16) std::int32_t tail[kChannels] = {0, 0, 0, 0};
      add_taps(pixels, weights, groups * 4, table.taps, tail);
      sum = _mm_add_epi32(sum, _mm_load_si128(reinterpret_cast<const __m128i*>(tail)));
    }
    const __m128i value = round_shift(sum, shift);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x * kChannels), pack_q6(value, value));
  }
}

// Sixteen values of two rows, interleaved as (a0 b0 a1 b1 ...) in int16 lanes.
inline void interleave_rows(const std::int16_t* a, const std::int16_t* b, __m128i out[4]) {
  const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 8));
  const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 8));
  out[0] = _mm_unpacklo_epi16(a0, b0);
  out[1] = _mm_unpackhi_epi16(a0, b0);
  out[2] = _mm_unpacklo_epi16(a1, b1);
  out[3] = _mm_unpackhi_epi16(a1, b1);
}
inline void interleave_rows(const std::uint8_t* a, const std::uint8_t* b, __m128i out[4]) {
  const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  const __m128i low = _mm_unpacklo_epi8(va, vb);
  const __m128i high = _mm_unpackhi_epi8(va, vb);
  const __m128i zero = _mm_setzero_si128();
  out[0] = _mm_unpacklo_epi8(low, zero);
  out[1] = _mm_unpackhi_epi8(low, zero);
  out[2] = _mm_unpacklo_epi8(high, zero);
  out[3] = _mm_unpackhi_epi8(high, zero);
}

template <typename T>
void vertical_row(const T* const* rows, const std::int16_t* weights, int taps, int shift,
                  std::int16_t* dst, int values) {
  int v = 0;
  for (; v + 16 <= values; v += 16) {
    __m128i sum[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(),
                      _mm_setzero_si128()};
    for (int k = 0; k < taps; k += 2) {
      // An odd last tap pairs with itself under weight 0.
      const bool single = k + 1 == taps;
      const T* second = single ? rows[k] : rows[k + 1];
      const __m128i w = pair_weight(weights[k], single ? std::int16_t{0} : weights[k + 1]);
      __m128i pairs[4];
      interleave_rows(rows[k] + v, second + v, pairs);
      for (int q = 0; q < 4; ++q) {
        sum[q] = _mm_add_epi32(sum[q], _mm_madd_epi16(pairs[q], w));
      }
    }
    const __m128i low = pack_q6(round_shift(sum[0], shift), round_shift(sum[1], shift));
    const __m128i high = pack_q6(round_shift(sum[2], shift), round_shift(sum[3], shift));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + v), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + v + 8), high);
  }
  vertical_values(rows, weights, taps, shift, dst, v, values);
}

#else

template <typename T>
void horizontal_row(const T* src, std::int16_t* dst, const AxisTable& table, int out) {
  const int shift = q6_shift<T>(table);
  for (int x = 0; x < out; ++x) {
    std::int32_t sum[kChannels] = {0, 0, 0, 0};
    add_taps(window_pixels(src, table, x), window_weights(table, x), 0, table.taps, sum);
    for (int c = 0; c < kChannels; ++c) {
      dst[x * kChannels + c] = to_q6(sum[c], shift);
    }
  }
}

template <typename T>
void vertical_row(const T* const* rows, const std::int16_t* weights, int taps, int shift,
                  std::int16_t* dst, int values) {
  vertical_values(rows, weights, taps, shift, dst, 0, values);
}

#endif

// Rows of a picture as the first pass reads them: 8-bit straight RGBA or Q6 premultiplied.
template <typename T>
struct Rows {
  const T* base;
  std::size_t stride;  // values per row
  const T* row(int y) const { return base + static_cast<std::size_t>(y) * stride; }
};

// Horizontal pass over the rows [0, lines): each row of `in` pixels becomes `out` Q6 pixels.
template <typename T>
void horizontal_pass(Rows<T> src, int lines, const AxisTable& table, int out,
                     std::vector<std::int16_t>& dst) {
  const auto stride = static_cast<std::size_t>(out) * kChannels;
  dst.resize(stride * static_cast<std::size_t>(lines));
  for (int y = 0; y < lines; ++y) {
    horizontal_row(src.row(y), dst.data() + static_cast<std::size_t>(y) * stride, table, out);
  }
}

// Vertical pass: `out` Q6 rows of `values` values each from the source rows.
template <typename T>
void vertical_pass(Rows<T> src, int values, const AxisTable& table, int out,
                   std::vector<std::int16_t>& dst) {
  dst.resize(static_cast<std::size_t>(values) * static_cast<std::size_t>(out));
  std::vector<const T*> rows(static_cast<std::size_t>(table.taps));
  const int shift = q6_shift<T>(table);
  for (int y = 0; y < out; ++y) {
    const int first = table.first[static_cast<std::size_t>(y)];
    for (int k = 0; k < table.taps; ++k) {
      rows[static_cast<std::size_t>(k)] = src.row(first + k);
    }
    vertical_row(rows.data(), window_weights(table, y), table.taps, shift,
                 dst.data() + static_cast<std::size_t>(y) * values, values);
  }
}

// Both passes, the cheaper one first. `max_input` is the largest value in `src`.
template <typename T>
std::vector<std::int16_t> resample_q6(Rows<T> src, int in_w, int in_h, int width, int height,
                                      std::int64_t max_input) {
  const std::vector<ExactWindow> exact_x = exact_axis(in_w, width);
  const std::vector<ExactWindow> exact_y = exact_axis(in_h, height);
  // Tables for the second pass, which reads Q6; their tap counts (the same for any
  // input range) price both orders.
  const AxisTable second_x = fixed_axis(exact_x, in_w, kQ6Limit);
  const AxisTable second_y = fixed_axis(exact_y, in_h, kQ6Limit);
  const std::int64_t horizontal_first =
      cost_of(second_x, width, in_h) + cost_of(second_y, width, height);
  const std::int64_t vertical_first =
      cost_of(second_y, in_w, height) + cost_of(second_x, width, height);

  std::vector<std::int16_t> middle;
  std::vector<std::int16_t> result;
  if (horizontal_first <= vertical_first) {
    horizontal_pass(src, in_h, fixed_axis(exact_x, in_w, max_input), width, middle);
    vertical_pass(Rows<std::int16_t>{middle.data(), static_cast<std::size_t>(width) * kChannels},
                  width * kChannels, second_y, height, result);
  } else {
    vertical_pass(src, in_w * kChannels, fixed_axis(exact_y, in_h, max_input), height, middle);
    horizontal_pass(Rows<std::int16_t>{middle.data(), static_cast<std::size_t>(in_w) * kChannels},
                    height, second_x, width, result);
  }
  return result;
}

// ---------------------------------------------------------------------------------
// Alpha and the way back to 8 bits

bool has_transparency(const Raster& src) {
  for (int y = 0; y < src.height(); ++y) {
    std::uint8_t all = 255;
    for (const Rgba& pixel : src.row(y)) {
      all &= pixel.a;
    }
    if (all != 255) {
      return true;
    }
  }
  return false;
}

// colour * alpha / 255 in Q6, rounded; alpha itself in Q6.
std::vector<std::int16_t> premultiplied_q6(const Raster& src) {
  std::vector<std::int16_t> out(src.pixels().size() * kChannels);
  std::int16_t* dst = out.data();
  for (const Rgba& p : src.pixels()) {
    const std::uint32_t a = p.a;
    constexpr std::uint32_t one = 1U << kFractionBits;
    dst[0] = static_cast<std::int16_t>((p.r * a * one + 127) / 255);
    dst[1] = static_cast<std::int16_t>((p.g * a * one + 127) / 255);
    dst[2] = static_cast<std::int16_t>((p.b * a * one + 127) / 255);
    dst[3] = static_cast<std::int16_t>(a * one);
    dst += kChannels;
  }
  return out;
}

std::uint8_t q6_to_8bit(std::int32_t value) {
  return static_cast<std::uint8_t>(
      std::clamp((value + (1 << (kFractionBits - 1))) >> kFractionBits, 0, 255));
}

Raster from_q6_opaque(const std::vector<std::int16_t>& q6, int width, int height) {
  Raster out(width, height);
  auto* dst = reinterpret_cast<std::uint8_t*>(out.pixels().data());
  for (std::size_t v = 0; v < q6.size(); ++v) {
    dst[v] = q6_to_8bit(q6[v]);
  }
  return out;
}

// Back to straight alpha: colour = premultiplied colour * 255 / alpha, with alpha as the
// passes left it (fraction bits and overshoot included); colour 0 where alpha rounds to 0.
Raster from_q6_premultiplied(const std::vector<std::int16_t>& q6, int width, int height) {
  Raster out(width, height);
  const std::int16_t* src = q6.data();
  for (Rgba& pixel : out.pixels()) {
    const std::int32_t alpha = src[3];
    const std::uint8_t a8 = q6_to_8bit(alpha);
    if (a8 != 0) {
      const auto straight = [alpha](std::int32_t c) {
        return static_cast<std::uint8_t>(std::clamp((c * 255 + alpha / 2) / alpha, 0, 255));
      };
      pixel = Rgba{straight(src[0]), straight(src[1]), straight(src[2]), a8};
    }
    src += kChannels;
  }
  return out;
}

}  // namespace

Raster scale_nearest(const Raster& src, int width, int height) {
  check_target(width, height);
  if (src.width() == width && src.height() == height) {
    return src;
  }
  Raster out(width, height);
  for (int y = 0; y < height; ++y) {
    const int sy =
        static_cast<int>((static_cast<long long>(y) * 2 + 1) * src.height() / (2LL * height));
    for (int x = 0; x < width; ++x) {
      const int sx =
          static_cast<int>((static_cast<long long>(x) * 2 + 1) * src.width() / (2LL * width));
      out.at(x, y) = src.at(sx, sy);
    }
  }
  return out;
}

Raster scale_lanczos(const Raster& src, int width, int height) {
  check_target(width, height);
  if (src.width() == width && src.height() == height) {
    return src;
  }
  if (src.empty()) {
    throw Error("cannot scale an empty picture");
  }
  if (!has_transparency(src)) {
    const Rows<std::uint8_t> rows{reinterpret_cast<const std::uint8_t*>(src.pixels().data()),
                                  static_cast<std::size_t>(src.width()) * kChannels};
    return from_q6_opaque(resample_q6(rows, src.width(), src.height(), width, height, 255), width,
                          height);
  }
  const std::vector<std::int16_t> premultiplied = premultiplied_q6(src);
  const Rows<std::int16_t> rows{premultiplied.data(),
                                static_cast<std::size_t>(src.width()) * kChannels};
  return from_q6_premultiplied(resample_q6(rows, src.width(), src.height(), width, height, kQ6One),
                               width, height);
}

Raster scale_in_stored_layout(const Picture& picture, int width, int height) {
  return picture.indexed ? scale_nearest(picture.pixels, width, height)
                         : scale_lanczos(picture.pixels, width, height);
}

}  // namespace zev::render
