#include "render/lanczos_weights.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <map>
#include <numbers>
#include <type_traits>

namespace zev::render::lanczos {

// With one sine: sin(3t) = sin(t) * (3 - 4 sin^2(t)).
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

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

namespace {

// The window of output pixel out - 1 - i, from that of output pixel i.
template <typename Weight>
FixedWindow<Weight> mirrored(FixedWindow<Weight> window, Axis axis) {
  std::reverse(window.weights.begin(), window.weights.end());
  window.first = axis.in - window.first - static_cast<int>(window.weights.size());
  return window;
}

}  // namespace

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
  return mirrored(fixed_window<Weight>(axis, axis.out - 1 - i, bits), axis);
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

PassAxis pass_axis(Axis axis, std::int64_t max_input) {
  const int taps = window_taps(axis);
  const std::optional<int> bits = narrow_bits(axis, taps, max_input);
  return bits ? PassAxis{axis, taps, true, *bits} : PassAxis{axis, taps, false, kWideBits};
}

AxisTable narrow_table(const PassAxis& pass, int from, int count) {
  assert(pass.narrow);
  AxisTable table{pass.taps, pass.bits, {}, {}};
  const auto taps = static_cast<std::size_t>(pass.taps);
  table.first.resize(static_cast<std::size_t>(count));
  table.weights.assign(static_cast<std::size_t>(count) * taps, 0);
  // A window and its mirror are made once: windows of the first half by index.
  const int half = (pass.axis.out + 1) / 2;
  std::map<int, FixedWindow<std::int16_t>> made;
  for (int n = 0; n < count; ++n) {
    const int i = from + n;
    const int source = i < half ? i : pass.axis.out - 1 - i;
    auto found = made.find(source);
    if (found == made.end()) {
      found = made.emplace(source, fixed_window<std::int16_t>(pass.axis, source, pass.bits)).first;
    }
    const FixedWindow<std::int16_t> window =
        i < half ? found->second : mirrored(found->second, pass.axis);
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

template FixedWindow<std::int16_t> fixed_window(Axis, int, int);
template FixedWindow<std::int64_t> fixed_window(Axis, int, int);

}  // namespace zev::render::lanczos
