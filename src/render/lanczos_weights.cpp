#include "render/lanczos_weights.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <map>
#include <numbers>
#include <numeric>
#include <optional>
#include <vector>

#include "render/sine.h"

namespace zev::render::lanczos {

constexpr double kLobes = 3.0;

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
  const double s = sine(third);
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
// pixels get exactly mirrored distances. A tap has weight only where |numerator| is below
// 3 * denominator, a test on whole numbers that every evaluation shares.
double numerator_of(Axis axis, int i, int j) {
  return static_cast<double>((2LL * j + 1) * axis.out - (2LL * i + 1) * axis.in);
}

// floor(v) for |v| below 2^62, exactly, without a library call or a branch that the
// signs of the lobes would make unpredictable.
std::int64_t floor_of(double v) {
  const auto whole = static_cast<std::int64_t>(v);
  return whole - static_cast<std::int64_t>(static_cast<double>(whole) > v);
}

// The window of output pixel out - 1 - i, from that of output pixel i.
FixedWindow<std::int16_t> mirrored(FixedWindow<std::int16_t> window, Axis axis) {
  std::reverse(window.weights.begin(), window.weights.end());
  window.first = axis.in - window.first - static_cast<int>(window.weights.size());
  return window;
}

// The weights times 2^bits, rounded to whole numbers that sum to 1 << bits.
std::vector<std::int16_t> quantise(const std::vector<double>& weights, int bits) {
  const double scale = std::ldexp(1.0, bits);
  std::vector<std::int16_t> fixed(weights.size());
  std::int64_t sum = 0;
  std::size_t largest = 0;
  for (std::size_t k = 0; k < weights.size(); ++k) {
    fixed[k] = static_cast<std::int16_t>(floor_of(weights[k] * scale + 0.5));
    sum += fixed[k];
    if (weights[k] > weights[largest]) {
      largest = k;
    }
  }
  // Rounding leaves the sum a few units off 1 << bits; the largest weight takes the
  // difference, so a uniform picture keeps its exact value.
  fixed[largest] = static_cast<std::int16_t>(fixed[largest] + ((std::int64_t{1} << bits) - sum));
  return fixed;
}

// The fraction bits of int16 weights for windows of `taps` taps over values up to
// `max_input`, or nothing when int16 weights would be too coarse: the largest weight
// (after taking up to taps / 2 of rounding difference) must fit int16, and a window's
// sum of |weight * value| plus the rounding term must fit int32.
std::optional<int> int16_bits(Axis axis, int taps, std::int64_t max_input) {
  const double max_weight = kMaxWeightTimesFactor / axis.factor();
  for (int bits = 22; bits > kOpaqueFractionBits; --bits) {
    const double one = std::ldexp(1.0, bits);
    const double largest = std::round(max_weight * one) + taps;
    const double accumulated = (kMaxAbsSum * one + taps) * static_cast<double>(max_input) + one;
    if (largest <= 32767.0 && accumulated < 2147483647.0) {
      return one >= kInt16Precision * taps ? std::optional<int>(bits) : std::nullopt;
    }
  }
  return std::nullopt;
}

// Lanczos-3 read from a table instead of computed, for the windows of int64 weights,
// which hold thousands to millions of taps: a sine and a division per tap would cost most
// of the scale. The kernel is sampled at 4096 points per unit over [0, 3] once and
// interpolated linearly, within 3e-8 of the kernel (h^2 / 8 times |kernel''| below 3.5),
// which moves a normalised window's result by well under 1e-6 of full scale.
constexpr int kSamplesPerUnit = 4096;

// Each sample and the step to the next one, side by side, so that one load fetches both.
const std::vector<double>& kernel_samples() {
  static const std::vector<double> samples = [] {
    const auto at = [](int n) { return lanczos3(static_cast<double>(n) / kSamplesPerUnit); };
    std::vector<double> table;
    for (int n = 0; n <= static_cast<int>(kLobes) * kSamplesPerUnit; ++n) {
      table.insert(table.end(), {at(n), at(n + 1) - at(n)});
    }
    return table;
  }();
  return samples;
}

// The kernel interpolated between two samples, at a distance of numerator / denominator
// kernel units (the denominator of reach_of).
class SampledKernel {
 public:
  explicit SampledKernel(double denominator)
      : samples_(kernel_samples().data()),
        last_(static_cast<double>(kernel_samples().size() / 2 - 1)),
        to_sample_(kSamplesPerUnit / denominator) {}

  double at(double numerator) const {
    const double position = std::min(std::fabs(numerator) * to_sample_, last_);
    const auto below = static_cast<int>(position);
    const double* sample = samples_ + 2 * below;
    return sample[0] + (position - static_cast<double>(below)) * sample[1];
  }

 private:
  const double* samples_;
  double last_;       // the last sample's index
  double to_sample_;  // samples per unit of the numerator
};

}  // namespace

// The exact weights of output pixel i: one sine per tap, zero weights at either end
// dropped, divided by their sum.
ExactWindow exact_window(Axis axis, int i) {
  const Reach reach = reach_of(axis, i);
  std::vector<double> weights;
  for (int j = reach.lo; j < reach.hi; ++j) {
    weights.push_back(lanczos3(numerator_of(axis, i, j) / reach.denominator));
  }
  const auto nonzero = [](double weight) { return weight != 0.0; };
  const auto begin = std::find_if(weights.begin(), weights.end(), nonzero);
  const auto end = std::find_if(weights.rbegin(), weights.rend(), nonzero).base();
  assert(begin < end);
  ExactWindow window{reach.lo + static_cast<int>(begin - weights.begin()), {begin, end}};
  const double sum = std::accumulate(window.weights.begin(), window.weights.end(), 0.0);
  assert(sum > 0.0);
  for (double& weight : window.weights) {
    weight /= sum;
  }
  return window;
}

TapRange taps_with_weight(Axis axis, int i) {
  const Reach reach = reach_of(axis, i);
  const auto limit =
      static_cast<std::int64_t>(kLobes) * static_cast<std::int64_t>(reach.denominator);
  const auto inside = [&](int j) {
    const std::int64_t numerator = (2LL * j + 1) * axis.out - (2LL * i + 1) * axis.in;
    return numerator < limit && -numerator < limit;
  };
  TapRange range{reach.lo, reach.hi};
  while (range.first < range.end && !inside(range.first)) {
    ++range.first;
  }
  while (range.end > range.first && !inside(range.end - 1)) {
    --range.end;
  }
  return range;
}

// At least as many source pixels as any window of the axis has: the kernel's open
// support of 6 f pixels holds at most ceil(6 f) pixel centres (a tap exactly 3 f away
// has weight 0 and is dropped). Padded to whole groups of the widest kernel and cut
// to the picture.
int window_taps(Axis axis) {
  const int most = static_cast<int>(std::ceil(2.0 * kLobes * axis.factor()));
  const int padded = (most + kStepTaps - 1) / kStepTaps * kStepTaps;
  return std::min(padded, axis.in);
}

// The fixed-point window of output pixel i. The second half of the axis mirrors the
// first: which weight takes the rounding difference must not depend on the direction
// in which a window is read, so a symmetric picture scales to a symmetric result.
FixedWindow<std::int16_t> fixed_window(Axis axis, int i, int bits) {
  const int twin = std::min(i, axis.out - 1 - i);
  const ExactWindow exact = exact_window(axis, twin);
  const FixedWindow<std::int16_t> window{exact.first, quantise(exact.weights, bits)};
  return twin == i ? window : mirrored(window, axis);
}

int int64_bits(Axis axis, int taps) {
  const double max_weight = kMaxWeightTimesFactor / axis.factor();
  int bits = kInt64Bits;
  while (std::round(max_weight * std::ldexp(1.0, bits)) + taps > 2147483647.0) {
    --bits;
  }
  return bits;
}

PassAxis pass_axis(Axis axis, std::int64_t max_input) {
  const int taps = window_taps(axis);
  const std::optional<int> bits = int16_bits(axis, taps, max_input);
  return bits ? PassAxis{axis, taps, true, *bits}
              : PassAxis{axis, taps, false, int64_bits(axis, taps)};
}

AxisTable int16_table(const PassAxis& pass, int from, int count) {
  assert(pass.int16_weights);
  AxisTable table{pass.taps, pass.bits, {}, {}};
  const auto taps = static_cast<std::size_t>(pass.taps);
  table.first.resize(static_cast<std::size_t>(count));
  table.weights.assign(static_cast<std::size_t>(count) * taps, 0);
  std::map<int, FixedWindow<std::int16_t>> twins;  // a window and its mirror are made once
  for (int n = 0; n < count; ++n) {
    const int i = from + n;
    const int twin = std::min(i, pass.axis.out - 1 - i);
    auto [found, fresh] = twins.try_emplace(twin);
    if (fresh) {
      found->second = fixed_window(pass.axis, twin, pass.bits);
    }
    const FixedWindow<std::int16_t> window =
        twin == i ? found->second : mirrored(found->second, pass.axis);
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

// The window of the first-half twin: its sum of the sampled kernel, added tap by tap in
// four sums (tap k to sum k % 4, so that one addition need not wait for the last) added
// as (0 + 1) + (2 + 3), and the tap nearest its centre (the first of two), whose value is
// the largest. The same operations in the same order on every machine, with no fused
// multiply-add, give the same weights; a numerator is a whole number below 3 * 2^33 in
// magnitude, so every step between them is exact.
Int64Window::Int64Window(Axis axis, int i, int bits)
    : axis_(axis), twin_(std::min(i, axis.out - 1 - i)), mirrored_(twin_ != i) {
  const TapRange range = taps_with_weight(axis, twin_);
  twin_first_ = range.first;
  size_ = range.end - range.first;
  denominator_ = reach_of(axis, twin_).denominator;
  const SampledKernel kernel(denominator_);
  double sums[4] = {0.0, 0.0, 0.0, 0.0};
  double numerator = numerator_of(axis, twin_, twin_first_);
  for (int k = 0; k < size_; ++k, numerator += 2.0 * axis.out) {
    sums[k % 4] += kernel.at(numerator);
  }
  const double sum = (sums[0] + sums[1]) + (sums[2] + sums[3]);
  assert(sum > 0.0);
  scale_ = std::ldexp(1.0, bits) / sum;
  // What the rounding below can round: no value is larger than 1.
  assert(scale_ < 0x1p50);
  // The tap nearest the centre, the first of two: the least j whose numerator
  // (2j + 1) * out - (2i + 1) * in is at least -out, within the window.
  const std::int64_t least = (2LL * twin_ + 1) * axis.in - 2LL * axis.out;
  const std::int64_t step = 2LL * axis.out;
  const std::int64_t nearest = least >= 0 ? (least + step - 1) / step : -(-least / step);
  centre_ = static_cast<int>(std::clamp<std::int64_t>(nearest, twin_first_, range.end - 1));
  left_over_ = std::int64_t{1} << bits;
}

int Int64Window::first() const {
  return mirrored_ ? axis_.in - twin_first_ - size_ : twin_first_;
}

void Int64Window::rounded_weights(int from, int count, std::int64_t* out) {
  assert(from >= 0 && count >= 0 && from + count <= size_);
  // The twin's taps [start, start + count), reversed for a mirrored window.
  const int start = mirrored_ ? size_ - from - count : from;
  const SampledKernel kernel(denominator_);
  const double first = numerator_of(axis_, twin_, twin_first_ + start);
  for (int k = 0; k < count; ++k) {
    const double numerator = first + static_cast<double>(k) * (2.0 * axis_.out);
    out[k] = floor_of(kernel.at(numerator) * scale_ + 0.5);
    left_over_ -= out[k];
  }
  if (mirrored_) {
    std::reverse(out, out + count);
  }
  given_ += count;
}

Int64Window::Rest Int64Window::rest() const {
  assert(given_ == size_);
  const int position = centre_ - twin_first_;
  return {mirrored_ ? size_ - 1 - position : position, left_over_};
}

}  // namespace zev::render::lanczos
