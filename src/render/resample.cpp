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
// between and after the passes are int16 "working values" with about six fraction
// bits: an opaque picture's 8-bit value times 64, a premultiplied value times 255 / 4
// (see Alpha). The fraction bits keep what premultiplication and the first pass would
// otherwise round away, and a full value of about 16300 leaves int16 room for the
// overshoot of the negative lobes (and negative values for the undershoot), so
// nothing is clamped between the passes and the pass order changes only rounding.
// `bits` is chosen per table as large as possible while (a) the largest weight still
// fits int16 and (b) the sum of |weight * value| over a window cannot overflow the
// int32 accumulator: up to 22 bits when a pass reads 8-bit values, about 15 when it
// reads working values, 14 for enlargement (weights near 1). A weight's rounding error
// is then at most 2^-(bits+1), far below one 8-bit step even for thousands of taps.
// Each pass rounds to the nearest working value; the end result is rounded to 8 bits
// and clamped to 0..255.
//
// Alpha. A picture with any alpha below 255 is premultiplied before the first pass:
// colour * alpha / 4 and alpha * 255 / 4, both rounded, which is colour * alpha / 255
// and alpha on the scale 255 / 4 and needs only a 16-bit multiply and shift. After
// the second pass colour is divided by the resampled alpha, before that alpha is
// clamped, so an edge that overshoots keeps its colour. Where alpha rounds to 0 the
// colour is 0: fully transparent parts come out black. An all-opaque picture skips
// premultiplication, which would be the identity.
//
// Speed. The weights for each output pixel cover a window of `taps` source pixels, the
// same count for the whole axis and always inside the picture, so the inner loops run
// over whole groups without bounds checks. With SSE2 the taps are multiplied in pairs
// with pmaddwd (int16 x int16 summed into int32) against weight pairs prepared once per
// call; without it, plain loops do the same arithmetic with the same results. The pass
// order that costs fewer multiplications goes first; when the horizontal pass goes
// first, rows are premultiplied one at a time as it reads them.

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
constexpr int kOpaqueFractionBits = 6;                     // opaque working value = 8-bit * 64
constexpr std::int64_t kPremultipliedOne = 255 * 255 / 4;  // alpha 255, premultiplied scale
constexpr std::int64_t kLimit = 32767;                     // largest working value a pass reads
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

// `max_input` is the largest magnitude that the pass reads (255, kPremultipliedOne or kLimit).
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
  assert(table.bits > kOpaqueFractionBits);

  const auto taps = static_cast<std::size_t>(table.taps);
  table.first.resize(windows.size());
  table.weights.assign(windows.size() * taps, 0);
  // The second half mirrors the first here too: which weight takes the rounding
  // difference must not depend on the direction in which a window is read.
  std::vector<std::vector<std::int16_t>> fixed(windows.size());
  const std::size_t half = (windows.size() + 1) / 2;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (i < half) {
      fixed[i] = quantise(windows[i].weights, table.bits);
    } else {
      const auto& mirror = fixed[windows.size() - 1 - i];
      fixed[i].assign(mirror.rbegin(), mirror.rend());
    }
    // Widen the window to `taps` pixels with zero weights, moved left where it would
    // run past the end of the picture.
    const ExactWindow& window = windows[i];
    const int first = std::min(window.first, in - table.taps);
    const auto offset = static_cast<std::size_t>(window.first - first);
    table.first[i] = first;
    std::copy(fixed[i].begin(), fixed[i].end(), table.weights.begin() + i * taps + offset);
  }
  return table;
}

// Multiplications of a pass that makes `outputs` pixels on each of `lines` lines.
std::int64_t cost_of(const AxisTable& table, int outputs, int lines) {
  return static_cast<std::int64_t>(table.taps) * outputs * lines;
}

// ---------------------------------------------------------------------------------
// Passes. Both read rows of 8-bit or working values (four per pixel) and write rows of
// working values. Weights with `bits` fraction bits times 8-bit input give sums with
// `bits` fraction bits; the opaque working value keeps six of them.

template <typename T>
int shift_for(const AxisTable& table) {
  return sizeof(T) == 1 ? table.bits - kOpaqueFractionBits : table.bits;
}

std::int16_t to_working(std::int32_t sum, int shift) {
  const std::int32_t value = (sum + (1 << (shift - 1))) >> shift;
  return static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
}

inline const std::int16_t* window_weights(const AxisTable& table, int x) {
  return table.weights.data() + static_cast<std::size_t>(x) * table.taps;
}

template <typename T>
const T* window_pixels(const T* row, const AxisTable& table, int x) {
  return row + static_cast<std::size_t>(table.first[static_cast<std::size_t>(x)]) * kChannels;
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
    dst[v] = to_working(sum, shift);
  }
}

#if defined(__SSE2__)

// The weights (a, b) in every pair of int16 lanes: a pmaddwd operand.
struct WeightPair {
  __m128i lanes;
};

WeightPair weight_pair(std::int16_t a, std::int16_t b) {
  const auto low = static_cast<std::uint16_t>(a);
  const auto high = static_cast<std::uint16_t>(b);
  return {_mm_set1_epi32(static_cast<int>(low | (static_cast<std::uint32_t>(high) << 16)))};
}

inline __m128i round_shift(__m128i sum, int shift) {
  const __m128i rounded = _mm_add_epi32(sum, _mm_set1_epi32(1 << (shift - 1)));
  return _mm_sra_epi32(rounded, _mm_cvtsi32_si128(shift));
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

// One horizontal pass over rows. Per output pixel and group of four taps it holds the
// weight pairs (w0, w2) and (w1, w3), matching the lanes that load_four_pixels and the
// unpacks below produce.
class HorizontalKernel {
 public:
  explicit HorizontalKernel(const AxisTable& table) : table_(table), groups_(table.taps / 4) {
    const int outputs = static_cast<int>(table.first.size());
    pairs_.reserve(static_cast<std::size_t>(outputs * groups_ * 2));
    for (int x = 0; x < outputs; ++x) {
      const std::int16_t* w = window_weights(table, x);
      for (int g = 0; g < groups_; ++g) {
        pairs_.push_back(weight_pair(w[4 * g], w[4 * g + 2]));
        pairs_.push_back(weight_pair(w[4 * g + 1], w[4 * g + 3]));
      }
    }
  }

  template <typename T>
  void run(const T* src, std::int16_t* dst) const {
    const int shift = shift_for<T>(table_);
    const int outputs = static_cast<int>(table_.first.size());
    const WeightPair* pairs = pairs_.data();
    for (int x = 0; x < outputs; ++x) {
      const T* pixels = window_pixels(src, table_, x);
      __m128i sum_a = _mm_setzero_si128();
      __m128i sum_b = _mm_setzero_si128();
      for (int g = 0; g < groups_; ++g) {
        __m128i p01;
        __m128i p23;
        load_four_pixels(pixels + g * 16, p01, p23);
        // (r0 r2 g0 g2 b0 b2 a0 a2) and (r1 r3 g1 g3 b1 b3 a1 a3): pmaddwd then sums
        // each channel over two taps.
        const __m128i even = _mm_unpacklo_epi16(p01, p23);
        const __m128i odd = _mm_unpackhi_epi16(p01, p23);
        sum_a = _mm_add_epi32(sum_a, _mm_madd_epi16(even, pairs[0].lanes));
        sum_b = _mm_add_epi32(sum_b, _mm_madd_epi16(odd, pairs[1].lanes));
        pairs += 2;
      }
      __m128i sum = _mm_add_epi32(sum_a, sum_b);
      if (groups_ * 4 < table_.taps) {  // only for pictures narrower than the padded window
        alignas(16) std::int32_t tail[kChannels] = {0, 0, 0, 0};
        add_taps(pixels, window_weights(table_, x), groups_ * 4, table_.taps, tail);
        sum = _mm_add_epi32(sum, _mm_load_si128(reinterpret_cast<const __m128i*>(tail)));
      }
      const __m128i value = round_shift(sum, shift);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x * kChannels),
                       _mm_packs_epi32(value, value));
    }
  }

 private:
  const AxisTable& table_;
  int groups_;
  std::vector<WeightPair> pairs_;
};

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

// One vertical pass. Per output row it holds the weight pairs (w0, w1), (w2, w3), ...;
// an odd last tap pairs with a copy of its own row under weight 0.
class VerticalKernel {
 public:
  explicit VerticalKernel(const AxisTable& table)
      : table_(table), pair_count_((table.taps + 1) / 2) {
    const int outputs = static_cast<int>(table.first.size());
    pairs_.reserve(static_cast<std::size_t>(outputs * pair_count_));
    for (int y = 0; y < outputs; ++y) {
      const std::int16_t* w = window_weights(table, y);
      for (int k = 0; k < table.taps; k += 2) {
        pairs_.push_back(weight_pair(w[k], k + 1 < table.taps ? w[k + 1] : std::int16_t{0}));
      }
    }
  }

  // Output row y of `values` values from the rows rows[0..taps).
  template <typename T>
  void run(const T* const* rows, int y, std::int16_t* dst, int values) const {
    const int shift = shift_for<T>(table_);
    const int taps = table_.taps;
    const WeightPair* pairs = pairs_.data() + static_cast<std::size_t>(y) * pair_count_;
    int v = 0;
    for (; v + 16 <= values; v += 16) {
      __m128i sum[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(),
                        _mm_setzero_si128()};
      for (int k = 0; k < taps; k += 2) {
        const T* second = k + 1 < taps ? rows[k + 1] : rows[k];
        __m128i lanes[4];
        interleave_rows(rows[k] + v, second + v, lanes);
        const __m128i w = pairs[k / 2].lanes;
        for (int q = 0; q < 4; ++q) {
          sum[q] = _mm_add_epi32(sum[q], _mm_madd_epi16(lanes[q], w));
        }
      }
      const __m128i low = _mm_packs_epi32(round_shift(sum[0], shift), round_shift(sum[1], shift));
      const __m128i high = _mm_packs_epi32(round_shift(sum[2], shift), round_shift(sum[3], shift));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + v), low);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + v + 8), high);
    }
    vertical_values(rows, window_weights(table_, y), taps, shift, dst, v, values);
  }

 private:
  const AxisTable& table_;
  int pair_count_;
  std::vector<WeightPair> pairs_;
};

#else

class HorizontalKernel {
 public:
  explicit HorizontalKernel(const AxisTable& table) : table_(table) {}

  template <typename T>
  void run(const T* src, std::int16_t* dst) const {
    const int shift = shift_for<T>(table_);
    const int outputs = static_cast<int>(table_.first.size());
    for (int x = 0; x < outputs; ++x) {
      std::int32_t sum[kChannels] = {0, 0, 0, 0};
      add_taps(window_pixels(src, table_, x), window_weights(table_, x), 0, table_.taps, sum);
      for (int c = 0; c < kChannels; ++c) {
        dst[x * kChannels + c] = to_working(sum[c], shift);
      }
    }
  }

 private:
  const AxisTable& table_;
};

class VerticalKernel {
 public:
  explicit VerticalKernel(const AxisTable& table) : table_(table) {}

  template <typename T>
  void run(const T* const* rows, int y, std::int16_t* dst, int values) const {
    vertical_values(rows, window_weights(table_, y), table_.taps, shift_for<T>(table_), dst, 0,
                    values);
  }

 private:
  const AxisTable& table_;
};

#endif

// ---------------------------------------------------------------------------------
// Sources of rows for the first pass

// Rows held in memory: a picture's 8-bit values or working values.
template <typename T>
struct Rows {
  const T* base;
  std::size_t stride;  // values per row
  const T* row(int y) const { return base + static_cast<std::size_t>(y) * stride; }
};

Rows<std::uint8_t> bytes_of(const Raster& src) {
  return {reinterpret_cast<const std::uint8_t*>(src.pixels().data()),
          static_cast<std::size_t>(src.width()) * kChannels};
}

// Premultiplies `count` pixels: colour * alpha / 4 and alpha * 255 / 4, rounded.
void premultiply(const Rgba* src, std::int16_t* dst, std::size_t count) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i alpha_lanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  const __m128i two = _mm_set1_epi16(2);
  for (; i + 2 <= count; i += 2) {
    const __m128i pixels =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i)), zero);
    // Each pixel's alpha in all four of its lanes, then 255 in place of the alpha lane.
    __m128i factor = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels, 0xFF), 0xFF);
    factor = _mm_or_si128(_mm_andnot_si128(alpha_lanes, factor),
                          _mm_and_si128(alpha_lanes, _mm_set1_epi16(255)));
    // Products stay below 65536, so the low 16 bits are exact as unsigned numbers.
    const __m128i product = _mm_mullo_epi16(pixels, factor);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * kChannels),
                     _mm_srli_epi16(_mm_add_epi16(product, two), 2));
  }
#endif
  for (; i < count; ++i) {
    const Rgba p = src[i];
    const unsigned a = p.a;
    std::int16_t* out = dst + i * kChannels;
    out[0] = static_cast<std::int16_t>((p.r * a + 2) >> 2);
    out[1] = static_cast<std::int16_t>((p.g * a + 2) >> 2);
    out[2] = static_cast<std::int16_t>((p.b * a + 2) >> 2);
    out[3] = static_cast<std::int16_t>((a * 255 + 2) >> 2);
  }
}

// Rows premultiplied one at a time as the horizontal pass asks for them.
class PremultipliedRows {
 public:
  explicit PremultipliedRows(const Raster& src)
      : src_(src), row_(static_cast<std::size_t>(src.width()) * kChannels) {}
  const std::int16_t* row(int y) {
    premultiply(src_.row(y).data(), row_.data(), static_cast<std::size_t>(src_.width()));
    return row_.data();
  }

 private:
  const Raster& src_;
  std::vector<std::int16_t> row_;
};

std::vector<std::int16_t> premultiplied(const Raster& src) {
  std::vector<std::int16_t> out(src.pixels().size() * kChannels);
  premultiply(src.pixels().data(), out.data(), src.pixels().size());
  return out;
}

// ---------------------------------------------------------------------------------
// The two passes in either order

struct Plan {
  int in_w, in_h, width, height;
  AxisTable first;   // the first pass's axis, for its input range
  AxisTable second;  // the other axis, reading working values
  bool horizontal_first;
};

// Picks the order that costs fewer multiplications; `max_input` is the largest value
// of the picture as the first pass reads it.
Plan plan_passes(int in_w, int in_h, int width, int height, std::int64_t max_input) {
  const std::vector<ExactWindow> exact_x = exact_axis(in_w, width);
  const std::vector<ExactWindow> exact_y = exact_axis(in_h, height);
  AxisTable x = fixed_axis(exact_x, in_w, kLimit);
  AxisTable y = fixed_axis(exact_y, in_h, kLimit);
  const std::int64_t horizontal_first = cost_of(x, width, in_h) + cost_of(y, width, height);
  const std::int64_t vertical_first = cost_of(y, in_w, height) + cost_of(x, width, height);
  if (horizontal_first <= vertical_first) {
    return Plan{in_w,         in_h, width, height, fixed_axis(exact_x, in_w, max_input),
                std::move(y), true};
  }
  return Plan{in_w, in_h, width, height, fixed_axis(exact_y, in_h, max_input), std::move(x), false};
}

// Horizontal pass over `lines` rows of a source: each row becomes `out` pixels.
template <typename Source>
std::vector<std::int16_t> horizontal_pass(Source& src, int lines, const AxisTable& table, int out) {
  const HorizontalKernel kernel(table);
  const auto stride = static_cast<std::size_t>(out) * kChannels;
  std::vector<std::int16_t> dst(stride * static_cast<std::size_t>(lines));
  for (int y = 0; y < lines; ++y) {
    kernel.run(src.row(y), dst.data() + static_cast<std::size_t>(y) * stride);
  }
  return dst;
}

// Vertical pass: `out` rows of `values` values each from the rows of the source.
template <typename T>
std::vector<std::int16_t> vertical_pass(Rows<T> src, int values, const AxisTable& table, int out) {
  const VerticalKernel kernel(table);
  std::vector<std::int16_t> dst(static_cast<std::size_t>(values) * static_cast<std::size_t>(out));
  std::vector<const T*> rows(static_cast<std::size_t>(table.taps));
  for (int y = 0; y < out; ++y) {
    const int first = table.first[static_cast<std::size_t>(y)];
    for (int k = 0; k < table.taps; ++k) {
      rows[static_cast<std::size_t>(k)] = src.row(first + k);
    }
    kernel.run(rows.data(), y, dst.data() + static_cast<std::size_t>(y) * values, values);
  }
  return dst;
}

template <typename Source>
std::vector<std::int16_t> horizontal_then_vertical(Source& src, const Plan& plan) {
  const std::vector<std::int16_t> middle = horizontal_pass(src, plan.in_h, plan.first, plan.width);
  const auto stride = static_cast<std::size_t>(plan.width) * kChannels;
  return vertical_pass(Rows<std::int16_t>{middle.data(), stride}, plan.width * kChannels,
                       plan.second, plan.height);
}

template <typename T>
std::vector<std::int16_t> vertical_then_horizontal(Rows<T> src, const Plan& plan) {
  const std::vector<std::int16_t> middle =
      vertical_pass(src, plan.in_w * kChannels, plan.first, plan.height);
  Rows<std::int16_t> rows{middle.data(), static_cast<std::size_t>(plan.in_w) * kChannels};
  return horizontal_pass(rows, plan.height, plan.second, plan.width);
}

// ---------------------------------------------------------------------------------
// Back to 8 bits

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

Raster from_opaque(const std::vector<std::int16_t>& values, int width, int height) {
  Raster out(width, height);
  auto* dst = reinterpret_cast<std::uint8_t*>(out.pixels().data());
  constexpr int half = 1 << (kOpaqueFractionBits - 1);
  for (std::size_t v = 0; v < values.size(); ++v) {
    dst[v] =
        static_cast<std::uint8_t>(std::clamp((values[v] + half) >> kOpaqueFractionBits, 0, 255));
  }
  return out;
}

// Back to straight alpha: colour = premultiplied colour * 255 / alpha, with alpha as the
// passes left it (fraction bits and overshoot included); colour 0 where alpha rounds to 0.
Raster from_premultiplied(const std::vector<std::int16_t>& values, int width, int height) {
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
    const Plan plan = plan_passes(src.width(), src.height(), width, height, 255);
    Rows<std::uint8_t> rows = bytes_of(src);
    return from_opaque(plan.horizontal_first ? horizontal_then_vertical(rows, plan)
                                             : vertical_then_horizontal(rows, plan),
                       width, height);
  }
  const Plan plan = plan_passes(src.width(), src.height(), width, height, kPremultipliedOne);
  if (plan.horizontal_first) {
    PremultipliedRows rows(src);
    return from_premultiplied(horizontal_then_vertical(rows, plan), width, height);
  }
  const std::vector<std::int16_t> buffer = premultiplied(src);
  const Rows<std::int16_t> rows{buffer.data(), static_cast<std::size_t>(src.width()) * kChannels};
  return from_premultiplied(vertical_then_horizontal(rows, plan), width, height);
}

Raster scale_in_stored_layout(const Picture& picture, int width, int height) {
  return picture.indexed ? scale_nearest(picture.pixels, width, height)
                         : scale_lanczos(picture.pixels, width, height);
}

}  // namespace zev::render
