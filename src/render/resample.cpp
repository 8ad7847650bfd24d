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
// Fixed point. Each window's weights are whole numbers with `bits` fraction bits that
// sum to exactly 1 << bits, so a uniform picture stays exactly uniform. Channel values
// between and after the passes are int16 "working values" with about six fraction
// bits: an opaque picture's 8-bit value times 64, a premultiplied value times 255 / 4
// (see Alpha). The fraction bits keep what premultiplication and the first pass would
// otherwise round away, and a full value of about 16300 leaves int16 room for the
// overshoot of the negative lobes (and negative values for the undershoot), so
// nothing is clamped between the passes and the pass order changes only rounding.
//
// Weight precision. An axis's tap count, its fraction bits and the pass order follow
// from the sizes alone, through bounds that hold for every window (|weight| below
// 1.5 / f, the sum of |weight| below 2), never from the windows themselves. So one
// output row needs only its own window, and any band of rows comes out exactly as it
// does in the whole picture. A pass normally holds int16 weights, as many bits as
// keep (a) the largest weight inside int16 and (b) a window's sum of |weight * value|
// inside the int32 accumulator: about 21 bits when it reads 8-bit values, 14 when it
// reads working values. Rounding the weights moves a result by at most taps / 2^bits
// of full scale; where that could exceed 1/128 (two 8-bit steps), which happens only
// for reductions by more than about 20, the pass holds int64 weights with 44 fraction
// bits in int64 sums instead, made one window at a time, so that any reduction factor
// keeps the Lanczos result. Each pass rounds to the nearest working value; the end
// result is rounded to 8 bits and clamped to 0..255.
//
// Alpha. A picture with any alpha below 255 is premultiplied before the first pass:
// colour * alpha / 4 and alpha * 255 / 4, both rounded, which is colour * alpha / 255
// and alpha on the scale 255 / 4 and needs only a 16-bit multiply and shift. After
// the second pass colour is divided by the resampled alpha, before that alpha is
// clamped, so an edge that overshoots keeps its colour. Where alpha rounds to 0 the
// colour is 0: fully transparent parts come out black. An all-opaque picture skips
// premultiplication, which would be the identity.
//
// Speed. The int16 weights of each output pixel cover a window of `taps` source
// pixels, the same count for the whole axis (padded to a multiple of 8) and always
// inside the picture, so the inner loops run over whole groups without bounds checks.
// With SSE2 the taps are multiplied in pairs with pmaddwd (int16 x int16 summed into
// int32) against weight pairs prepared once per call, with AVX2 eight at a time;
// plain loops do the same arithmetic. Integer sums that cannot overflow do not depend
// on their order, so every lane width gives the same bytes. The pass order that costs
// fewer multiplications goes first; when the horizontal pass goes first, rows are
// premultiplied one at a time as it reads them. Only the source rows that the wanted
// output rows reach are read.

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
#endif
#if defined(ZEV_EIGHT_PIXEL_LANES)
#include <immintrin.h>
#endif

#include "render/error.h"

namespace zev::render {
namespace {

constexpr int kChannels = 4;
constexpr int kOpaqueFractionBits = 6;                     // opaque working value = 8-bit * 64
constexpr std::int64_t kPremultipliedOne = 255 * 255 / 4;  // alpha 255, premultiplied scale
constexpr std::int64_t kLimit = 32767;                     // largest working value a pass reads
constexpr double kLobes = 3.0;
constexpr int kTapMultiple = 8;  // the taps that the widest kernel takes at once

// Bounds that every normalised window keeps, with a margin (the largest seen over all
// sizes up to 600 are 1.29 and 1.58).
constexpr double kMaxWeightTimesFactor = 1.5;  // |weight| * max(1, f)
constexpr double kMaxAbsSum = 2.0;             // sum of |weight| over a window

// 16-bit weights serve while 2^bits is at least this many times the tap count.
constexpr double kNarrowPrecision = 128.0;
constexpr int kWideBits = 44;  // 2 * 2^44 * 32767 stays far below 2^63

void check_target(int width, int height) {
  if (width <= 0 || height <= 0) {
    throw Error("cannot scale a picture to " + std::to_string(width) + " x " +
                std::to_string(height) + " pixels");
  }
}

// ---------------------------------------------------------------------------------
// Weights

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

// One axis scaled from `in` to `out` pixels.
struct Axis {
  int in;
  int out;
  double factor() const { return in > out ? static_cast<double>(in) / out : 1.0; }
};

struct ExactWindow {
  int first = 0;
  std::vector<double> weights;  // normalised to sum 1
};

// The source pixels [lo, hi) around output pixel i that may have a weight, and the
// denominator of their distances.
struct Reach {
  int lo;
  int hi;
  double denominator;
};

Reach reach_of(Axis axis, int i) {
  const auto [in, out] = axis;
  const double support = kLobes * axis.factor();
  const double centre = (2.0 * i + 1.0) * in / (2.0 * out);
  return {std::max(0, static_cast<int>(std::floor(centre - support)) - 1),
          std::min(in, static_cast<int>(std::ceil(centre + support)) + 1),
          in > out ? 2.0 * in : 2.0 * out};
}

// The numerator of the distance of source pixel j from output pixel i: the distance is
// formed from whole numbers, ((2j + 1) * out - (2i + 1) * in) / (2 * out) in source
// pixels (divided by f when shrinking: the denominator becomes 2 * in), so mirrored
// pixels get exactly mirrored distances. A tap has weight only where |numerator| is
// below 3 * denominator, a test on whole numbers that every evaluation shares.
double numerator_of(Axis axis, int i, int j) {
  return static_cast<double>((2LL * j + 1) * axis.out - (2LL * i + 1) * axis.in);
}

// Appends one weight; zero weights before the first non-zero one are skipped.
void add_weight(ExactWindow& window, int j, double weight) {
  if (weight == 0.0 && window.weights.empty()) {
    return;
  }
  if (window.weights.empty()) {
    window.first = j;
  }
  window.weights.push_back(weight);
}

// Drops the trailing zero weights and divides by the sum.
void normalise(ExactWindow& window) {
  while (!window.weights.empty() && window.weights.back() == 0.0) {
    window.weights.pop_back();
  }
  double sum = 0.0;
  for (const double weight : window.weights) {
    sum += weight;
  }
  assert(!window.weights.empty() && sum > 0.0);
  for (double& weight : window.weights) {
    weight /= sum;
  }
}

// The exact weights of output pixel i: one sine per tap.
ExactWindow exact_window(Axis axis, int i) {
  const Reach reach = reach_of(axis, i);
  ExactWindow window;
  for (int j = reach.lo; j < reach.hi; ++j) {
    add_weight(window, j, lanczos3(numerator_of(axis, i, j) / reach.denominator));
  }
  normalise(window);
  return window;
}

// The weights of output pixel i for windows of thousands of taps, where a sine and
// three divisions per tap would cost most of the scale. From tap to tap the angle
// pi * x / 3 grows by a fixed step, so its sine and cosine advance by one rotation,
// restarted from std::sin and std::cos every 64 taps: the error stays near 1e-14, far
// below what int64 weights with 44 fraction bits resolve. The same taps have weight as
// in exact_window. Used by the wide passes only.
ExactWindow stepped_window(Axis axis, int i) {
  constexpr int kRestart = 64;
  constexpr double kThirdPi = std::numbers::pi / kLobes;
  const Reach reach = reach_of(axis, i);
  const double inverse = 1.0 / reach.denominator;
  const double step = kThirdPi * 2.0 * axis.out * inverse;
  const double cos_step = std::cos(step);
  const double sin_step = std::sin(step);
  double sine = 0.0;
  double cosine = 0.0;
  ExactWindow window;
  window.weights.reserve(static_cast<std::size_t>(reach.hi - reach.lo));
  for (int j = reach.lo; j < reach.hi; ++j) {
    const double numerator = numerator_of(axis, i, j);
    const double x = numerator * inverse;
    if ((j - reach.lo) % kRestart == 0) {
      sine = std::sin(kThirdPi * x);
      cosine = std::cos(kThirdPi * x);
    }
    const double s = sine;
    const double next_sine = sine * cos_step + cosine * sin_step;
    cosine = cosine * cos_step - sine * sin_step;
    sine = next_sine;
    double weight = 0.0;
    if (std::fabs(numerator) < kLobes * reach.denominator) {
      // sinc(x) * sinc(x / 3) = sin(pi x) sin(pi x / 3) / (pi^2 x^2 / 3), with
      // sin(pi x) = s * (3 - 4 s^2) as in lanczos3.
      weight = numerator == 0.0
                   ? 1.0
                   : s * s * (3.0 - 4.0 * s * s) / (std::numbers::pi * kThirdPi * x * x);
    }
    add_weight(window, j, weight);
  }
  normalise(window);
  return window;
}

// At least as many source pixels as any window of the axis has: the kernel's open
// support of 6 f pixels holds at most ceil(6 f) pixel centres (a tap exactly 3 f away
// has weight 0 and is dropped). Padded to whole groups of the widest kernel and cut
// to the picture.
int window_taps(Axis axis) {
  const int most = static_cast<int>(std::ceil(2.0 * kLobes * axis.factor()));
  const int padded = (most + kTapMultiple - 1) / kTapMultiple * kTapMultiple;
  return std::min(padded, axis.in);
}

// Whole-number weights with `bits` fraction bits that sum to exactly 1 << bits.
template <typename Weight>
struct FixedWindow {
  int first = 0;
  std::vector<Weight> weights;
};

template <typename Weight>
std::vector<Weight> quantise(const std::vector<double>& weights, int bits) {
  const double one = std::ldexp(1.0, bits);
  std::vector<Weight> fixed(weights.size());
  std::int64_t sum = 0;
  std::size_t largest = 0;
  for (std::size_t k = 0; k < weights.size(); ++k) {
    fixed[k] = static_cast<Weight>(std::floor(weights[k] * one + 0.5));
    sum += fixed[k];
    if (weights[k] > weights[largest]) {
      largest = k;
    }
  }
  // Rounding leaves the sum a few units off 1 << bits; the largest weight takes the
  // difference, so a uniform picture keeps its exact value.
  fixed[largest] = static_cast<Weight>(fixed[largest] + ((std::int64_t{1} << bits) - sum));
  return fixed;
}

// The fixed-point window of output pixel i. The second half of the axis mirrors the
// first: which weight takes the rounding difference must not depend on the direction
// in which a window is read, so a symmetric picture scales to a symmetric result.
template <typename Weight>
FixedWindow<Weight> fixed_window(Axis axis, int i, int bits) {
  if (i < (axis.out + 1) / 2) {
    const ExactWindow exact =
        std::is_same_v<Weight, std::int16_t> ? exact_window(axis, i) : stepped_window(axis, i);
    return {exact.first, quantise<Weight>(exact.weights, bits)};
  }
  FixedWindow<Weight> mirror = fixed_window<Weight>(axis, axis.out - 1 - i, bits);
  std::reverse(mirror.weights.begin(), mirror.weights.end());
  mirror.first = axis.in - mirror.first - static_cast<int>(mirror.weights.size());
  return mirror;
}

// The fraction bits of int16 weights for windows of `taps` taps over values up to
// `max_input`, or nothing when int16 weights would be too coarse: the largest weight
// (after taking up to taps / 2 of rounding difference) must fit int16, and a window's
// sum of |weight * value| plus the rounding term must fit int32.
std::optional<int> narrow_bits(Axis axis, int taps, std::int64_t max_input) {
  const double max_weight = kMaxWeightTimesFactor / axis.factor();
  for (int bits = 22; bits > kOpaqueFractionBits; --bits) {
    const double one = std::ldexp(1.0, bits);
    const double largest = std::round(max_weight * one) + taps;
    const double accumulated = (kMaxAbsSum * one + taps) * static_cast<double>(max_input) + one;
    if (largest <= 32767.0 && accumulated < 2147483647.0) {
      return one >= kNarrowPrecision * taps ? std::optional<int>(bits) : std::nullopt;
    }
  }
  return std::nullopt;
}

// How one pass reads its axis: int16 weights over `taps` pixels with `bits` fraction
// bits, or (when `narrow` is false) int64 weights with kWideBits, one window at a time.
struct PassAxis {
  Axis axis;
  int taps;
  bool narrow;
  int bits;
};

PassAxis pass_axis(Axis axis, std::int64_t max_input) {
  const int taps = window_taps(axis);
  const std::optional<int> bits = narrow_bits(axis, taps, max_input);
  return bits ? PassAxis{axis, taps, true, *bits} : PassAxis{axis, taps, false, kWideBits};
}

// The int16 weights of the output pixels [from, from + count) of an axis. Each has
// `taps` weights over the source pixels [first, first + taps), inside the picture.
struct AxisTable {
  int taps = 0;
  int bits = 0;
  std::vector<int> first;
  std::vector<std::int16_t> weights;  // `taps` per output pixel
};

AxisTable narrow_table(const PassAxis& pass, int from, int count) {
  assert(pass.narrow);
  AxisTable table{pass.taps, pass.bits, {}, {}};
  const auto taps = static_cast<std::size_t>(pass.taps);
  table.first.resize(static_cast<std::size_t>(count));
  table.weights.assign(static_cast<std::size_t>(count) * taps, 0);
  for (int n = 0; n < count; ++n) {
    const FixedWindow<std::int16_t> window =
        fixed_window<std::int16_t>(pass.axis, from + n, pass.bits);
    assert(window.weights.size() <= taps);
    // Widened to `taps` pixels with zero weights, moved left where it would run past
    // the end of the picture.
    const int first = std::min(window.first, pass.axis.in - pass.taps);
    const auto offset = static_cast<std::size_t>(window.first - first);
    table.first[static_cast<std::size_t>(n)] = first;
    std::copy(window.weights.begin(), window.weights.end(),
              table.weights.begin() + static_cast<std::ptrdiff_t>(n * taps + offset));
  }
  return table;
}

// ---------------------------------------------------------------------------------
// Narrow kernels. Both read rows of 8-bit or working values (four per pixel) and write
// rows of working values. Weights with `bits` fraction bits times 8-bit input give sums
// with `bits` fraction bits; the opaque working value keeps six of them.

template <typename T>
int shift_for(int bits) {
  return sizeof(T) == 1 ? bits - kOpaqueFractionBits : bits;
}

std::int16_t to_working(std::int64_t sum, int shift) {
  const std::int64_t value = (sum + (std::int64_t{1} << (shift - 1))) >> shift;
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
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

#if defined(ZEV_EIGHT_PIXEL_LANES)

// Eight taps at a time. For 8-bit pixels the in-lane unpacks give the low half of the
// register pixels 0..3 and the high half pixels 4..7, paired as (0,2), (1,3) and (4,6),
// (5,7); for working values the halves hold pixels (0,4), (1,5) and (2,6), (3,7).
template <typename T>
ZEV_TARGET_AVX2 void horizontal_row_avx2(const T* src, std::int16_t* dst, const AxisTable& table,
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
ZEV_TARGET_AVX2 int vertical_values_avx2(const T* const* rows, const std::int32_t* pairs, int taps,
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

#endif  // ZEV_EIGHT_PIXEL_LANES

#endif  // __SSE2__

// One horizontal pass over rows of T at a lane width. For four pixels it holds, per
// output pixel and group of four taps, the weight pairs (w0, w2) and (w1, w3), matching
// the lanes that load_four_pixels and the unpacks below produce; for eight, per group of
// eight, the pairs that horizontal_row_avx2 needs.
template <typename T>
class HorizontalKernel {
 public:
  HorizontalKernel(const AxisTable& table, LaneWidth lanes)
      : table_(table),
        shift_(shift_for<T>(table.bits)),
        eight_(lanes == LaneWidth::eight_pixels && table.taps % 8 == 0),
        four_(lanes != LaneWidth::one_pixel && !eight_) {
#if defined(__SSE2__)
    const int outputs = static_cast<int>(table.first.size());
    for (int x = 0; x < outputs && (eight_ || four_); ++x) {
      const std::int16_t* w = window_weights(table, x);
      if (eight_) {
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
#endif
  }

  void run(const T* src, std::int16_t* dst) const {
#if defined(ZEV_EIGHT_PIXEL_LANES)
    if (eight_) {
      horizontal_row_avx2(src, dst, table_, wide_pairs_.data(), shift_);
      return;
    }
#endif
#if defined(__SSE2__)
    if (four_) {
      run_fours(src, dst);
      return;
    }
#endif
    const int outputs = static_cast<int>(table_.first.size());
    for (int x = 0; x < outputs; ++x) {
      std::int32_t sum[kChannels] = {0, 0, 0, 0};
      add_taps(window_pixels(src, table_, x), window_weights(table_, x), 0, table_.taps, sum);
      for (int c = 0; c < kChannels; ++c) {
        dst[x * kChannels + c] = to_working(sum[c], shift_);
      }
    }
  }

 private:
#if defined(__SSE2__)
  void run_fours(const T* src, std::int16_t* dst) const {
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

  std::vector<WeightPair> pairs_;
  std::vector<WeightPair2> wide_pairs_;
#endif
  const AxisTable& table_;
  int shift_;
  bool eight_;
  bool four_;
};

// One vertical pass over rows of T at a lane width. Per output row it holds the weight
// pairs (w0, w1), (w2, w3), ...; an odd last tap pairs with a copy of its own row under
// weight 0.
template <typename T>
class VerticalKernel {
 public:
  VerticalKernel(const AxisTable& table, LaneWidth lanes)
      : table_(table),
        shift_(shift_for<T>(table.bits)),
        pair_count_((table.taps + 1) / 2),
        lanes_(lanes) {
    const int outputs = static_cast<int>(table.first.size());
    for (int y = 0; y < outputs && lanes != LaneWidth::one_pixel; ++y) {
      const std::int16_t* w = window_weights(table, y);
      for (int k = 0; k < table.taps; k += 2) {
        pairs_.push_back(pair_value(w[k], k + 1 < table.taps ? w[k + 1] : std::int16_t{0}));
      }
    }
  }

  // Output row y of `values` values from the rows rows[0..taps).
  void run(const T* const* rows, int y, std::int16_t* dst, int values) const {
    int v = 0;
#if defined(ZEV_EIGHT_PIXEL_LANES)
    if (lanes_ == LaneWidth::eight_pixels) {
      v = vertical_values_avx2(rows, pairs(y), table_.taps, shift_, dst, values);
    }
#endif
#if defined(__SSE2__)
    if (lanes_ != LaneWidth::one_pixel) {
      v = run_fours(rows, y, dst, v, values);
    }
#endif
    vertical_values(rows, window_weights(table_, y), table_.taps, shift_, dst, v, values);
  }

 private:
  const std::int32_t* pairs(int y) const {
    return pairs_.data() + static_cast<std::size_t>(y) * pair_count_;
  }

#if defined(__SSE2__)
  // Sixteen values at a time from value v on; returns where it stopped.
  int run_fours(const T* const* rows, int y, std::int16_t* dst, int v, int values) const {
    const int taps = table_.taps;
    const std::int32_t* weight_pairs = pairs(y);
    for (; v + 16 <= values; v += 16) {
      __m128i sum[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(),
                        _mm_setzero_si128()};
      for (int k = 0; k < taps; k += 2) {
        const T* second = k + 1 < taps ? rows[k + 1] : rows[k];
        __m128i lanes[4];
        interleave_rows(rows[k] + v, second + v, lanes);
        const __m128i w = _mm_set1_epi32(weight_pairs[k / 2]);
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
    return v;
  }
#endif

  const AxisTable& table_;
  int shift_;
  int pair_count_;
  LaneWidth lanes_;
  std::vector<std::int32_t> pairs_;
};

// ---------------------------------------------------------------------------------
// Sources of rows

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
  int first = 0;       // the row that `base` holds
  const T* row(int y) const { return base + static_cast<std::size_t>(y - first) * stride; }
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

bool has_transparency(const Raster& src, int from, int to) {
  for (int y = from; y < to; ++y) {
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

// Premultiplied rows made as a pass asks for them, the last `capacity` of them kept:
// a pass that holds the rows of one window at a time needs its tap count.
class PremultipliedRows {
 public:
  PremultipliedRows(const Raster& src, int capacity)
      : src_(src),
        stride_(static_cast<std::size_t>(src.width()) * kChannels),
        held_(static_cast<std::size_t>(capacity), -1),
        rows_(stride_ * static_cast<std::size_t>(capacity)) {}

  const std::int16_t* row(int y) {
    const std::size_t slot = static_cast<std::size_t>(y) % held_.size();
    std::int16_t* place = rows_.data() + slot * stride_;
    if (held_[slot] != y) {
      premultiply(src_.row(y).data(), place, static_cast<std::size_t>(src_.width()));
      held_[slot] = y;
    }
    return place;
  }

 private:
  const Raster& src_;
  std::size_t stride_;
  std::vector<int> held_;
  Values rows_;
};

// ---------------------------------------------------------------------------------
// Wide passes: int64 weights made one window at a time, read one row at a time, so
// that neither the weights nor the rows of a long window are held at once.

// Horizontal: output pixels [0, out) of `lines` rows of the source, from `first_line`.
template <typename Source>
std::optional<Values> wide_horizontal_pass(Source& src, int first_line, int lines,
                                           const PassAxis& pass) {
  using T = std::remove_cvref_t<decltype(*src.row(0))>;
  const int out = pass.axis.out;
  const int shift = shift_for<T>(pass.bits);
  const auto stride = static_cast<std::size_t>(out) * kChannels;
  Values dst(stride * static_cast<std::size_t>(lines));
  std::vector<FixedWindow<std::int64_t>> windows;
  for (int x = 0; x < out; ++x) {
    windows.push_back(fixed_window<std::int64_t>(pass.axis, x, pass.bits));
  }
  for (int y = 0; y < lines; ++y) {
    const T* row = src.row(first_line + y);
    if (row == nullptr) {
      return std::nullopt;
    }
    for (int x = 0; x < out; ++x) {
      const FixedWindow<std::int64_t>& window = windows[static_cast<std::size_t>(x)];
      const T* pixels = row + static_cast<std::size_t>(window.first) * kChannels;
      std::int64_t sum[kChannels] = {0, 0, 0, 0};
      for (std::size_t k = 0; k < window.weights.size(); ++k) {
        for (int c = 0; c < kChannels; ++c) {
          sum[c] += window.weights[k] * pixels[k * kChannels + static_cast<std::size_t>(c)];
        }
      }
      for (int c = 0; c < kChannels; ++c) {
        dst.data()[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * kChannels +
                   static_cast<std::size_t>(c)] = to_working(sum[c], shift);
      }
    }
  }
  return dst;
}

// Vertical: output rows [from, from + count) of `values` values each.
template <typename Source>
Values wide_vertical_pass(Source& src, int values, const PassAxis& pass, int from, int count) {
  using T = std::remove_cvref_t<decltype(*src.row(0))>;
  const int shift = shift_for<T>(pass.bits);
  const auto width = static_cast<std::size_t>(values);
  Values dst(width * static_cast<std::size_t>(count));
  std::vector<std::int64_t> sum(width);
  for (int n = 0; n < count; ++n) {
    const FixedWindow<std::int64_t> window =
        fixed_window<std::int64_t>(pass.axis, from + n, pass.bits);
    std::fill(sum.begin(), sum.end(), 0);
    for (std::size_t k = 0; k < window.weights.size(); ++k) {
      const T* row = src.row(window.first + static_cast<int>(k));
      for (std::size_t v = 0; v < width; ++v) {
        sum[v] += window.weights[k] * row[v];
      }
    }
    for (std::size_t v = 0; v < width; ++v) {
      dst.data()[static_cast<std::size_t>(n) * width + v] = to_working(sum[v], shift);
    }
  }
  return dst;
}

// ---------------------------------------------------------------------------------
// Passes

// Horizontal pass over `lines` rows of a source from `first_line`: each row becomes
// `out` pixels. Stops with nothing when the source gives no row.
template <typename Source>
std::optional<Values> horizontal_pass(Source& src, int first_line, int lines, const PassAxis& pass,
                                      LaneWidth lanes) {
  if (!pass.narrow) {
    return wide_horizontal_pass(src, first_line, lines, pass);
  }
  const AxisTable table = narrow_table(pass, 0, pass.axis.out);
  const HorizontalKernel<std::remove_cvref_t<decltype(*src.row(0))>> kernel(table, lanes);
  const auto stride = static_cast<std::size_t>(pass.axis.out) * kChannels;
  Values dst(stride * static_cast<std::size_t>(lines));
  for (int y = 0; y < lines; ++y) {
    const auto* row = src.row(first_line + y);
    if (row == nullptr) {
      return std::nullopt;
    }
    kernel.run(row, dst.data() + static_cast<std::size_t>(y) * stride);
  }
  return dst;
}

// Vertical pass: output rows [from, from + count) of `values` values each, from the rows
// of the source.
template <typename Source>
Values vertical_pass(Source& src, int values, const PassAxis& pass, int from, int count,
                     LaneWidth lanes) {
  if (!pass.narrow) {
    return wide_vertical_pass(src, values, pass, from, count);
  }
  using T = std::remove_cvref_t<decltype(*src.row(0))>;
  const AxisTable table = narrow_table(pass, from, count);
  const VerticalKernel<T> kernel(table, lanes);
  Values dst(static_cast<std::size_t>(values) * static_cast<std::size_t>(count));
  std::vector<const T*> rows(static_cast<std::size_t>(table.taps));
  for (int n = 0; n < count; ++n) {
    const int first = table.first[static_cast<std::size_t>(n)];
    for (int k = 0; k < table.taps; ++k) {
      rows[static_cast<std::size_t>(k)] = src.row(first + k);
    }
    kernel.run(rows.data(), n, dst.data() + static_cast<std::size_t>(n) * values, values);
  }
  return dst;
}

// The source rows [first, end) that the output rows [from, from + count) reach.
struct LineRange {
  int first;
  int end;
};

// The source pixels that the window of output pixel i covers, as its pass reads them.
LineRange window_reach(const PassAxis& pass, int i) {
  const bool mirrored = i >= (pass.axis.out + 1) / 2;
  const ExactWindow exact = exact_window(pass.axis, mirrored ? pass.axis.out - 1 - i : i);
  const int size = static_cast<int>(exact.weights.size());
  const int first = mirrored ? pass.axis.in - exact.first - size : exact.first;
  if (!pass.narrow) {
    return {first, first + size};
  }
  const int padded = std::min(first, pass.axis.in - pass.taps);
  return {padded, padded + pass.taps};
}

// Windows move monotonically along the axis.
LineRange lines_reached(const PassAxis& pass, int from, int count) {
  return {window_reach(pass, from).first, window_reach(pass, from + count - 1).end};
}

// ---------------------------------------------------------------------------------
// The two passes in either order

struct Plan {
  Axis x;
  Axis y;
  bool horizontal_first;
  RowWindow rows;
  LaneWidth lanes;
};

// Multiplications of a pass that makes `outputs` pixels on each of `lines` lines.
std::int64_t cost_of(Axis axis, int outputs, int lines) {
  return static_cast<std::int64_t>(window_taps(axis)) * outputs * lines;
}

// Picks the order that costs fewer multiplications for the whole picture, whichever
// rows are wanted: the order changes rounding, and a band of rows must come out as it
// does in the whole picture.
Plan plan_passes(const Raster& src, int width, int height, RowWindow rows, LaneWidth lanes) {
  const Axis x{src.width(), width};
  const Axis y{src.height(), height};
  const std::int64_t horizontal_first = cost_of(x, width, y.in) + cost_of(y, width, height);
  const std::int64_t vertical_first = cost_of(y, x.in, height) + cost_of(x, width, height);
  return Plan{x, y, horizontal_first <= vertical_first, rows, lanes};
}

// The source rows that the horizontal-first plan reads.
LineRange rows_read_first(const Plan& plan) {
  return lines_reached(pass_axis(plan.y, kLimit), plan.rows.first, plan.rows.count);
}

template <typename Source>
std::optional<Values> horizontal_then_vertical(Source& src, const Plan& plan,
                                               std::int64_t max_input) {
  const LineRange lines = rows_read_first(plan);
  const std::optional<Values> middle = horizontal_pass(src, lines.first, lines.end - lines.first,
                                                       pass_axis(plan.x, max_input), plan.lanes);
  if (!middle) {
    return std::nullopt;
  }
  const auto stride = static_cast<std::size_t>(plan.x.out) * kChannels;
  Rows<std::int16_t> rows{middle->data(), stride, lines.first};
  return vertical_pass(rows, plan.x.out * kChannels, pass_axis(plan.y, kLimit), plan.rows.first,
                       plan.rows.count, plan.lanes);
}

template <typename Source>
Values vertical_then_horizontal(Source& src, const Plan& plan, std::int64_t max_input) {
  const Values middle = vertical_pass(src, plan.x.in * kChannels, pass_axis(plan.y, max_input),
                                      plan.rows.first, plan.rows.count, plan.lanes);
  Rows<std::int16_t> rows{middle.data(), static_cast<std::size_t>(plan.x.in) * kChannels};
  return *horizontal_pass(rows, 0, plan.rows.count, pass_axis(plan.x, kLimit), plan.lanes);
}

// The passes on 8-bit values, or nothing when the picture has transparency. Rows that
// the passes do not read are checked too: the choice must be the whole picture's.
std::optional<Values> resample_opaque(const Raster& src, const Plan& plan) {
  if (plan.horizontal_first) {
    const LineRange lines = rows_read_first(plan);
    if (has_transparency(src, 0, lines.first) || has_transparency(src, lines.end, src.height())) {
      return std::nullopt;
    }
    CheckedOpaqueRows rows{src};
    return horizontal_then_vertical(rows, plan, 255);
  }
  if (has_transparency(src, 0, src.height())) {
    return std::nullopt;
  }
  Rows<std::uint8_t> rows = bytes_of(src);
  return vertical_then_horizontal(rows, plan, 255);
}

// Rows are premultiplied as the first pass reads them; a vertical pass with int16
// weights holds one window of them at a time.
Values resample_premultiplied(const Raster& src, const Plan& plan) {
  if (plan.horizontal_first) {
    PremultipliedRows rows(src, 1);
    return *horizontal_then_vertical(rows, plan, kPremultipliedOne);
  }
  const PassAxis first = pass_axis(plan.y, kPremultipliedOne);
  PremultipliedRows rows(src, first.narrow ? first.taps : 1);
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

Raster rows_of(const Raster& src, RowWindow rows) {
  Raster out = Raster::for_overwrite(src.width(), rows.count);
  copy_into(out, src, 0, -rows.first);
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
  return scale_lanczos_rows(src, width, height, RowWindow{0, height});
}

Raster scale_lanczos_rows(const Raster& src, int width, int height, RowWindow rows,
                          LaneWidth lanes) {
  check_target(width, height);
  assert(rows.first >= 0 && rows.count >= 0 && rows.first + rows.count <= height);
  assert(lane_width_supported(lanes));
  if (src.width() == width && src.height() == height) {
    return rows_of(src, rows);
  }
  if (src.empty()) {
    throw Error("cannot scale an empty picture");
  }
  if (rows.count == 0) {
    return Raster(width, 0);
  }
  const Plan plan = plan_passes(src, width, height, rows, lanes);
  if (const std::optional<Values> opaque = resample_opaque(src, plan)) {
    return from_opaque(*opaque, width, rows.count);
  }
  return from_premultiplied(resample_premultiplied(src, plan), width, rows.count);
}

Raster scale_in_stored_layout(const Picture& picture, int width, int height) {
  return picture.indexed ? scale_nearest(picture.pixels, width, height)
                         : scale_lanczos(picture.pixels, width, height);
}

}  // namespace zev::render
