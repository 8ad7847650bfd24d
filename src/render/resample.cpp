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
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__GNUC__) && defined(__x86_64__) && !defined(ZEV_RESAMPLE_NO_AVX2)
// AVX2 kernels are compiled alongside and chosen at run time on processors that have
// it. (Defining ZEV_RESAMPLE_NO_AVX2 builds the SSE2 kernels alone, for testing them.)
#define ZEV_RESAMPLE_AVX2 1
#include <immintrin.h>
#endif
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

// sinc(x) * sinc(x / 3) with one sine: sin(3t) = sin(t) * (3 - 4 sin^2(t)).
double lanczos3(double x) {
  x = std::fabs(x);
  if (x >= kLobes) {
    return 0.0;
  }
  if (x == 0.0) {
    return 1.0;
  }
  const double third = std::numbers::pi * x / kLobes;
  const double s = std::sin(third);
  const double whole = std::numbers::pi * x;
  return s * (3.0 - 4.0 * s * s) / whole * (s / third);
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

// The fixed-point weights of one axis. Every output pixel has `taps` weights over the
// source pixels [first, first + taps), which lie inside the picture; the weights have
// `bits` fraction bits and sum to exactly 1 << bits.
struct AxisTable {
  int taps = 0;
  int bits = 0;
  std::vector<int> first;
  std::vector<std::int16_t> weights;  // `taps` per output pixel
};

// Windows are padded to a multiple of the taps that the widest kernel takes at once.
int tap_multiple();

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
  table.taps = std::min(round_up(static_cast<int>(max_count), tap_multiple()), in);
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

inline std::int32_t pair_value(std::int16_t a, std::int16_t b) {
  return static_cast<std::int32_t>(
      static_cast<std::uint16_t>(a) |
      (static_cast<std::uint32_t>(static_cast<std::uint16_t>(b)) << 16));
}

// The weights (a, b) in every pair of int16 lanes: a pmaddwd operand.
struct alignas(16) WeightPair {
  std::int32_t lanes[4];
};
// Two pairs of weights, one for each 128-bit half of an AVX2 register.
struct alignas(32) WeightPair2 {
  std::int32_t lanes[8];
};

WeightPair weight_pair(std::int16_t a, std::int16_t b) {
  const std::int32_t v = pair_value(a, b);
  return {{v, v, v, v}};
}
WeightPair2 weight_pair2(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d) {
  const std::int32_t low = pair_value(a, b);
  const std::int32_t high = pair_value(c, d);
  return {{low, low, low, low, high, high, high, high}};
}

inline __m128i load(const WeightPair& pair) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(pair.lanes));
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

#if defined(ZEV_RESAMPLE_AVX2)

bool cpu_has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}

// Eight taps at a time. For 8-bit pixels the in-lane unpacks give the low half of the
// register pixels 0..3 and the high half pixels 4..7, paired as (0,2), (1,3) and (4,6),
// (5,7); for working values the halves hold pixels (0,4), (1,5) and (2,6), (3,7).
template <typename T>
__attribute__((target("avx2"))) void horizontal_row_avx2(const T* src, std::int16_t* dst,
                                                         const AxisTable& table,
                                                         const WeightPair2* pairs, int shift) {
  const int outputs = static_cast<int>(table.first.size());
  const int groups = table.taps / 8;
  const __m256i zero = _mm256_setzero_si256();
  for (int x = 0; x < outputs; ++x) {
    const T* pixels = window_pixels(src, table, x);
    __m256i sum_a = zero;
    __m256i sum_b = zero;
    for (int g = 0; g < groups; ++g) {
      __m256i even;
      __m256i odd;
      if constexpr (sizeof(T) == 1) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + g * 32));
        const __m256i low = _mm256_unpacklo_epi8(bytes, zero);
        const __m256i high = _mm256_unpackhi_epi8(bytes, zero);
        even = _mm256_unpacklo_epi16(low, high);
        odd = _mm256_unpackhi_epi16(low, high);
      } else {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + g * 32));
        const __m256i b =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + g * 32 + 16));
        even = _mm256_unpacklo_epi16(a, b);
        odd = _mm256_unpackhi_epi16(a, b);
      }
      const __m256i w_even = _mm256_load_si256(reinterpret_cast<const __m256i*>(pairs[0].lanes));
      const __m256i w_odd = _mm256_load_si256(reinterpret_cast<const __m256i*>(pairs[1].lanes));
      sum_a = _mm256_add_epi32(sum_a, _mm256_madd_epi16(even, w_even));
      sum_b = _mm256_add_epi32(sum_b, _mm256_madd_epi16(odd, w_odd));
      pairs += 2;
    }
    const __m256i sum = _mm256_add_epi32(sum_a, sum_b);
    __m128i value = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    value = _mm_sra_epi32(_mm_add_epi32(value, _mm_set1_epi32(1 << (shift - 1))),
                          _mm_cvtsi32_si128(shift));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x * kChannels),
                     _mm_packs_epi32(value, value));
  }
}

// Thirty-two values at a time; returns how many values it made.
template <typename T>
__attribute__((target("avx2"))) int vertical_values_avx2(const T* const* rows,
                                                         const std::int32_t* pairs, int taps,
                                                         int shift, std::int16_t* dst, int values) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i half = _mm256_set1_epi32(1 << (shift - 1));
  const __m128i count = _mm_cvtsi32_si128(shift);
  int v = 0;
  for (; v + 32 <= values; v += 32) {
    __m256i sum[4] = {zero, zero, zero, zero};
    for (int k = 0; k < taps; k += 2) {
      const T* a = rows[k] + v;
      const T* b = (k + 1 < taps ? rows[k + 1] : rows[k]) + v;
      const __m256i w = _mm256_set1_epi32(pairs[k / 2]);
      __m256i lanes[4];
      if constexpr (sizeof(T) == 1) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
        const __m256i low = _mm256_unpacklo_epi8(va, vb);
        const __m256i high = _mm256_unpackhi_epi8(va, vb);
        lanes[0] = _mm256_unpacklo_epi8(low, zero);   // values 0-3 | 16-19
        lanes[1] = _mm256_unpackhi_epi8(low, zero);   // 4-7 | 20-23
        lanes[2] = _mm256_unpacklo_epi8(high, zero);  // 8-11 | 24-27
        lanes[3] = _mm256_unpackhi_epi8(high, zero);  // 12-15 | 28-31
      } else {
        const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
        const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 16));
        const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
        const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 16));
        lanes[0] = _mm256_unpacklo_epi16(a0, b0);  // values 0-3 | 8-11
        lanes[1] = _mm256_unpackhi_epi16(a0, b0);  // 4-7 | 12-15
        lanes[2] = _mm256_unpacklo_epi16(a1, b1);  // 16-19 | 24-27
        lanes[3] = _mm256_unpackhi_epi16(a1, b1);  // 20-23 | 28-31
      }
      for (int q = 0; q < 4; ++q) {
        sum[q] = _mm256_add_epi32(sum[q], _mm256_madd_epi16(lanes[q], w));
      }
    }
    for (__m256i& s : sum) {
      s = _mm256_sra_epi32(_mm256_add_epi32(s, half), count);
    }
    const __m256i first = _mm256_packs_epi32(sum[0], sum[1]);
    const __m256i second = _mm256_packs_epi32(sum[2], sum[3]);
    __m256i* out = reinterpret_cast<__m256i*>(dst + v);
    if constexpr (sizeof(T) == 1) {
      // first holds values 0-7 | 16-23, second 8-15 | 24-31.
      _mm256_storeu_si256(out, _mm256_permute2x128_si256(first, second, 0x20));
      _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(first, second, 0x31));
    } else {
      _mm256_storeu_si256(out, first);
      _mm256_storeu_si256(out + 1, second);
    }
  }
  return v;
}

#else

bool cpu_has_avx2() {
  return false;
}

#endif

// One horizontal pass over rows of T. Per output pixel and group of four taps it holds
// the weight pairs (w0, w2) and (w1, w3), matching the lanes that load_four_pixels and
// the unpacks below produce; with AVX2, per group of eight, the pairs that
// horizontal_row_avx2 needs.
template <typename T>
class HorizontalKernel {
 public:
  explicit HorizontalKernel(const AxisTable& table)
      : table_(table), shift_(shift_for<T>(table)), wide_(cpu_has_avx2() && table.taps % 8 == 0) {
    const int outputs = static_cast<int>(table.first.size());
    for (int x = 0; x < outputs; ++x) {
      const std::int16_t* w = window_weights(table, x);
      if (wide_) {
        for (int k = 0; k < table.taps; k += 8) {
          if constexpr (sizeof(T) == 1) {
            wide_pairs_.push_back(weight_pair2(w[k], w[k + 2], w[k + 4], w[k + 6]));
            wide_pairs_.push_back(weight_pair2(w[k + 1], w[k + 3], w[k + 5], w[k + 7]));
          } else {
            wide_pairs_.push_back(weight_pair2(w[k], w[k + 4], w[k + 2], w[k + 6]));
            wide_pairs_.push_back(weight_pair2(w[k + 1], w[k + 5], w[k + 3], w[k + 7]));
          }
        }
      } else {
        for (int k = 0; k + 4 <= table.taps; k += 4) {
          pairs_.push_back(weight_pair(w[k], w[k + 2]));
          pairs_.push_back(weight_pair(w[k + 1], w[k + 3]));
        }
      }
    }
  }

  void run(const T* src, std::int16_t* dst) const {
#if defined(ZEV_RESAMPLE_AVX2)
    if (wide_) {
      horizontal_row_avx2(src, dst, table_, wide_pairs_.data(), shift_);
      return;
    }
#endif
    const int outputs = static_cast<int>(table_.first.size());
    const int groups = table_.taps / 4;
    const WeightPair* pairs = pairs_.data();
    for (int x = 0; x < outputs; ++x) {
      const T* pixels = window_pixels(src, table_, x);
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
        sum_a = _mm_add_epi32(sum_a, _mm_madd_epi16(even, load(pairs[0])));
        sum_b = _mm_add_epi32(sum_b, _mm_madd_epi16(odd, load(pairs[1])));
        pairs += 2;
      }
      __m128i sum = _mm_add_epi32(sum_a, sum_b);
      if (groups * 4 < table_.taps) {  // only for pictures narrower than the padded window
        alignas(16) std::int32_t tail[kChannels] = {0, 0, 0, 0};
        add_taps(pixels, window_weights(table_, x), groups * 4, table_.taps, tail);
        sum = _mm_add_epi32(sum, _mm_load_si128(reinterpret_cast<const __m128i*>(tail)));
      }
      const __m128i value = round_shift(sum, shift_);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x * kChannels),
                       _mm_packs_epi32(value, value));
    }
  }

 private:
  const AxisTable& table_;
  int shift_;
  bool wide_;
  std::vector<WeightPair> pairs_;
  std::vector<WeightPair2> wide_pairs_;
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

// One vertical pass over rows of T. Per output row it holds the weight pairs (w0, w1),
// (w2, w3), ...; an odd last tap pairs with a copy of its own row under weight 0.
template <typename T>
class VerticalKernel {
 public:
  explicit VerticalKernel(const AxisTable& table)
      : table_(table), shift_(shift_for<T>(table)), pair_count_((table.taps + 1) / 2) {
    const int outputs = static_cast<int>(table.first.size());
    for (int y = 0; y < outputs; ++y) {
      const std::int16_t* w = window_weights(table, y);
      for (int k = 0; k < table.taps; k += 2) {
        pairs_.push_back(pair_value(w[k], k + 1 < table.taps ? w[k + 1] : std::int16_t{0}));
      }
    }
  }

  // Output row y of `values` values from the rows rows[0..taps).
  void run(const T* const* rows, int y, std::int16_t* dst, int values) const {
    const int taps = table_.taps;
    const std::int32_t* pairs = pairs_.data() + static_cast<std::size_t>(y) * pair_count_;
    int v = 0;
#if defined(ZEV_RESAMPLE_AVX2)
    if (cpu_has_avx2()) {
      v = vertical_values_avx2(rows, pairs, taps, shift_, dst, values);
    }
#endif
    for (; v + 16 <= values; v += 16) {
      __m128i sum[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(),
                        _mm_setzero_si128()};
      for (int k = 0; k < taps; k += 2) {
        const T* second = k + 1 < taps ? rows[k + 1] : rows[k];
        __m128i lanes[4];
        interleave_rows(rows[k] + v, second + v, lanes);
        const __m128i w = _mm_set1_epi32(pairs[k / 2]);
        for (int q = 0; q < 4; ++q) {
          sum[q] = _mm_add_epi32(sum[q], _mm_madd_epi16(lanes[q], w));
        }
      }
      const __m128i low = _mm_packs_epi32(round_shift(sum[0], shift_), round_shift(sum[1], shift_));
      const __m128i high =
          _mm_packs_epi32(round_shift(sum[2], shift_), round_shift(sum[3], shift_));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + v), low);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + v + 8), high);
    }
    vertical_values(rows, window_weights(table_, y), taps, shift_, dst, v, values);
  }

 private:
  const AxisTable& table_;
  int shift_;
  int pair_count_;
  std::vector<std::int32_t> pairs_;
};

int tap_multiple() {
  return cpu_has_avx2() ? 8 : 4;
}

#else

template <typename T>
class HorizontalKernel {
 public:
  explicit HorizontalKernel(const AxisTable& table) : table_(table) {}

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

template <typename T>
class VerticalKernel {
 public:
  explicit VerticalKernel(const AxisTable& table) : table_(table) {}

  void run(const T* const* rows, int y, std::int16_t* dst, int values) const {
    vertical_values(rows, window_weights(table_, y), table_.taps, shift_for<T>(table_), dst, 0,
                    values);
  }

 private:
  const AxisTable& table_;
};

int tap_multiple() {
  return 4;
}

#endif

// ---------------------------------------------------------------------------------
// Sources of rows for the first pass

// Working values in memory, filled by their writer: no zero-filling first.
class Values {
 public:
  explicit Values(std::size_t count)
      : data_(std::make_unique_for_overwrite<std::int16_t[]>(count)), size_(count) {}
  std::int16_t* data() { return data_.get(); }
  const std::int16_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<std::int16_t[]> data_;
  std::size_t size_;
};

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

bool row_is_opaque(std::span<const Rgba> row) {
  std::uint8_t all = 255;
  for (const Rgba& pixel : row) {
    all &= pixel.a;
  }
  return all == 255;
}

bool has_transparency(const Raster& src) {
  for (int y = 0; y < src.height(); ++y) {
    if (!row_is_opaque(src.row(y))) {
      return true;
    }
  }
  return false;
}

// The 8-bit rows of a picture that is taken to be opaque, checked one at a time as the
// horizontal pass reads them (while they are in the cache anyway): a row with
// transparency gives nullptr, and the pass stops.
struct CheckedOpaqueRows {
  const Raster& src;
  const std::uint8_t* row(int y) const {
    return row_is_opaque(src.row(y)) ? reinterpret_cast<const std::uint8_t*>(src.row(y).data())
                                     : nullptr;
  }
};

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
  Values row_;
};

Values premultiplied(const Raster& src) {
  Values out(src.pixels().size() * kChannels);
  premultiply(src.pixels().data(), out.data(), src.pixels().size());
  return out;
}

// ---------------------------------------------------------------------------------
// The two passes in either order

struct Plan {
  int in_w, in_h, width, height;
  bool horizontal_first;
  std::vector<ExactWindow> exact_first;  // the first pass's axis
  AxisTable second;                      // the other axis, reading working values

  // The first pass's table, for input values up to `max_input`.
  AxisTable first(std::int64_t max_input) const {
    return fixed_axis(exact_first, horizontal_first ? in_w : in_h, max_input);
  }
};

// Picks the order that costs fewer multiplications.
Plan plan_passes(int in_w, int in_h, int width, int height) {
  std::vector<ExactWindow> exact_x = exact_axis(in_w, width);
  std::vector<ExactWindow> exact_y = exact_axis(in_h, height);
  AxisTable x = fixed_axis(exact_x, in_w, kLimit);
  AxisTable y = fixed_axis(exact_y, in_h, kLimit);
  const std::int64_t horizontal_first = cost_of(x, width, in_h) + cost_of(y, width, height);
  const std::int64_t vertical_first = cost_of(y, in_w, height) + cost_of(x, width, height);
  if (horizontal_first <= vertical_first) {
    return Plan{in_w, in_h, width, height, true, std::move(exact_x), std::move(y)};
  }
  return Plan{in_w, in_h, width, height, false, std::move(exact_y), std::move(x)};
}

// Horizontal pass over `lines` rows of a source: each row becomes `out` pixels. Stops
// with nothing when the source gives no row.
template <typename Source>
std::optional<Values> horizontal_pass(Source& src, int lines, const AxisTable& table, int out) {
  const HorizontalKernel<std::remove_cvref_t<decltype(*src.row(0))>> kernel(table);
  const auto stride = static_cast<std::size_t>(out) * kChannels;
  Values dst(stride * static_cast<std::size_t>(lines));
  for (int y = 0; y < lines; ++y) {
    const auto* row = src.row(y);
    if (row == nullptr) {
      return std::nullopt;
    }
    kernel.run(row, dst.data() + static_cast<std::size_t>(y) * stride);
  }
  return dst;
}

// Vertical pass: `out` rows of `values` values each from the rows of the source.
template <typename T>
Values vertical_pass(Rows<T> src, int values, const AxisTable& table, int out) {
  const VerticalKernel<T> kernel(table);
  Values dst(static_cast<std::size_t>(values) * static_cast<std::size_t>(out));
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
std::optional<Values> horizontal_then_vertical(Source& src, const Plan& plan,
                                               std::int64_t max_input) {
  const std::optional<Values> middle =
      horizontal_pass(src, plan.in_h, plan.first(max_input), plan.width);
  if (!middle) {
    return std::nullopt;
  }
  const auto stride = static_cast<std::size_t>(plan.width) * kChannels;
  return vertical_pass(Rows<std::int16_t>{middle->data(), stride}, plan.width * kChannels,
                       plan.second, plan.height);
}

template <typename T>
Values vertical_then_horizontal(Rows<T> src, const Plan& plan, std::int64_t max_input) {
  const Values middle =
      vertical_pass(src, plan.in_w * kChannels, plan.first(max_input), plan.height);
  Rows<std::int16_t> rows{middle.data(), static_cast<std::size_t>(plan.in_w) * kChannels};
  return *horizontal_pass(rows, plan.height, plan.second, plan.width);
}

// The passes on 8-bit values, or nothing when the picture turns out to have
// transparency.
std::optional<Values> resample_opaque(const Raster& src, const Plan& plan) {
  if (plan.horizontal_first) {
    CheckedOpaqueRows rows{src};
    return horizontal_then_vertical(rows, plan, 255);
  }
  if (has_transparency(src)) {
    return std::nullopt;
  }
  return vertical_then_horizontal(bytes_of(src), plan, 255);
}

Values resample_premultiplied(const Raster& src, const Plan& plan) {
  if (plan.horizontal_first) {
    PremultipliedRows rows(src);
    return *horizontal_then_vertical(rows, plan, kPremultipliedOne);
  }
  const Values buffer = premultiplied(src);
  const Rows<std::int16_t> rows{buffer.data(), static_cast<std::size_t>(src.width()) * kChannels};
  return vertical_then_horizontal(rows, plan, kPremultipliedOne);
}

// ---------------------------------------------------------------------------------
// Back to 8 bits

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

// Back to straight alpha: colour = premultiplied colour * 255 / alpha, with alpha as the
// passes left it (fraction bits and overshoot included); colour 0 where alpha rounds to 0.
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

}  // namespace

Raster scale_nearest(const Raster& src, int width, int height) {
  check_target(width, height);
  if (src.width() == width && src.height() == height) {
    return src;
  }
  Raster out = Raster::for_overwrite(width, height);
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
  const Plan plan = plan_passes(src.width(), src.height(), width, height);
  if (const std::optional<Values> opaque = resample_opaque(src, plan)) {
    return from_opaque(*opaque, width, height);
  }
  return from_premultiplied(resample_premultiplied(src, plan), width, height);
}

Raster scale_in_stored_layout(const Picture& picture, int width, int height) {
  return picture.indexed ? scale_nearest(picture.pixels, width, height)
                         : scale_lanczos(picture.pixels, width, height);
}

}  // namespace zev::render
