#include "render/lanczos_table.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

#include "render/lanczos_weights.h"

#ifndef ZEV_RENDER_LANCZOS_TABLE_ROUNDING
#define ZEV_RENDER_LANCZOS_TABLE_ROUNDING
namespace zev::render::lanczos {
// Where one window reads the kernel: the samples (each value and the step to the next,
// side by side), the last sample's index and the samples per unit of the distance
// numerator.
struct Samples {
  const double* values;
  double last;
  double to_sample;
};

// The kernel's value for a distance numerator, interpolated between two samples.
inline double interpolated(const Samples& samples, double numerator) {
  const double position = std::min(std::fabs(numerator) * samples.to_sample, samples.last);
  const auto below = static_cast<int>(position);
  const double* sample = samples.values + 2 * below;
  return sample[0] + (position - static_cast<double>(below)) * sample[1];
}

// What rounding a window's taps needs besides the samples: the distance numerator of the
// first tap, the step between taps and the scale of the weights.
struct Rounding {
  Samples samples;
  double first_numerator;
  double step;
  double scale;
};
}  // namespace zev::render::lanczos
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "render/lanczos_table.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "render/simd_dispatch.h"

HWY_BEFORE_NAMESPACE();
namespace zev::render::lanczos {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if ZEV_SIMD_VECTORS
// The values and the steps of the samples at `below`: pairs loaded 128 bits at a time and
// unpacked (one gather each would cost more).
template <class D, class VI>
void load_samples(D d, const double* samples, VI below, hn::Vec<D>& value, hn::Vec<D>& step) {
  const hn::Full128<double> d2;
  const auto at = [&](std::size_t lane) { return samples + 2 * hn::ExtractLane(below, lane); };
  const auto p0 = hn::LoadU(d2, at(0));
  const auto p1 = hn::LoadU(d2, at(1));
  if constexpr (hn::MaxLanes(D()) == 4) {
    const auto even = hn::Combine(d, hn::LoadU(d2, at(2)), p0);
    const auto odd = hn::Combine(d, hn::LoadU(d2, at(3)), p1);
    value = hn::InterleaveLower(d, even, odd);
    step = hn::InterleaveUpper(d, even, odd);
  } else {
    value = hn::InterleaveLower(d, p0, p1);
    step = hn::InterleaveUpper(d, p0, p1);
  }
}
#endif

// Rounds the `count` taps of a window into `out` and returns their sum: a vector of taps
// at a time, then the rest one at a time, with the same operations on each.
std::int64_t RoundWeights(const Rounding& job, int count, std::int64_t* out) {
  int k = 0;
  std::int64_t sum = 0;
#if ZEV_SIMD_VECTORS
  const hn::CappedTag<double, 4> d;
  const hn::RebindToSigned<decltype(d)> di;
  const hn::Rebind<std::int32_t, decltype(d)> d32;
  const auto lanes = static_cast<int>(hn::Lanes(d));
  const auto step = hn::Set(d, job.step);
  const auto to_sample = hn::Set(d, job.samples.to_sample);
  const auto last = hn::Set(d, job.samples.last);
  const auto scale = hn::Set(d, job.scale);
  const auto half = hn::Set(d, 0.5);
  // A whole number w with |w| < 2^51 (weights stay below 2^50): w + 1.5 * 2^52 holds the
  // bits of 1.5 * 2^52 plus w, cheaper than a conversion where int64 has none.
  const auto magic = hn::Set(d, 0x1.8p52);
  // Whole numbers far below 2^53: every product and sum here is exact.
  auto numerators = hn::Add(hn::Set(d, job.first_numerator), hn::Mul(hn::Iota(d, 0.0), step));
  const auto advance = hn::Mul(hn::Set(d, static_cast<double>(lanes)), step);
  auto total = hn::Zero(di);
  for (; k + lanes <= count; k += lanes) {
    const auto position = hn::Min(hn::Mul(hn::Abs(numerators), to_sample), last);
    // Not negative: truncation is the floor.
    const auto below = hn::DemoteTo(d32, position);
    const auto fraction = hn::Sub(position, hn::PromoteTo(d, below));
    hn::Vec<decltype(d)> value;
    hn::Vec<decltype(d)> slope;
    load_samples(d, job.samples.values, below, value, slope);
    const auto kernel = hn::Add(value, hn::Mul(fraction, slope));
    const auto whole = hn::Add(hn::Floor(hn::Add(hn::Mul(kernel, scale), half)), magic);
    const auto weight = hn::Sub(hn::BitCast(di, whole), hn::BitCast(di, magic));
    hn::StoreU(weight, di, out + k);
    total = hn::Add(total, weight);
    numerators = hn::Add(numerators, advance);
  }
  sum = hn::GetLane(hn::SumOfLanes(di, total));
#endif
  for (; k < count; ++k) {
    const double numerator = job.first_numerator + static_cast<double>(k) * job.step;
    const double scaled = interpolated(job.samples, numerator) * job.scale + 0.5;
    const auto whole = static_cast<std::int64_t>(scaled);
    // floor(scaled), without a branch that the signs of the lobes would make unpredictable.
    out[k] = whole - static_cast<std::int64_t>(static_cast<double>(whole) > scaled);
    sum += out[k];
  }
  return sum;
}

}  // namespace HWY_NAMESPACE
}  // namespace zev::render::lanczos
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zev::render::lanczos {
namespace {

constexpr int kSamplesPerUnit = 4096;
constexpr int kLanes = 4;

// Each sample and the step to the next one, side by side, so that one load fetches both.
const std::vector<double>& kernel_samples() {
  static const std::vector<double> samples = [] {
    const int count = static_cast<int>(kLobes) * kSamplesPerUnit + 1;
    std::vector<double> values(static_cast<std::size_t>(count) + 1, 0.0);
    for (int n = 0; n < count; ++n) {
      values[static_cast<std::size_t>(n)] = lanczos3(static_cast<double>(n) / kSamplesPerUnit);
    }
    std::vector<double> table;
    for (std::size_t n = 0; n + 1 < values.size(); ++n) {
      table.insert(table.end(), {values[n], values[n + 1] - values[n]});
    }
    return table;
  }();
  return samples;
}

Samples samples_for(const KernelLine& line) {
  const std::vector<double>& samples = kernel_samples();
  return {samples.data(), static_cast<double>(samples.size() / 2 - 1),
          kSamplesPerUnit / line.denominator};
}

// The numerator of source pixel j's distance, exactly: inside a window it is a whole
// number below 3 * 2^33 in magnitude.
double numerator_at(const KernelLine& line, int j) {
  return static_cast<double>(line.step * j + line.offset);
}

// The interpolated values of the taps [first, first + count) added one by one, in four
// sums (tap k to sum k % 4) so that one addition need not wait for the last, which are
// added as (0 + 1) + (2 + 3).
double tap_sum(const KernelLine& line, int first, int count) {
  const Samples samples = samples_for(line);
  const auto step = static_cast<double>(line.step);
  double numerator = numerator_at(line, first);
  double lanes[kLanes] = {0.0, 0.0, 0.0, 0.0};
  for (int k = 0; k < count; ++k, numerator += step) {
    lanes[k % kLanes] += interpolated(samples, numerator);
  }
  return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

}  // namespace

// The sum tap by tap; the centre from the split between the taps before it (negative
// numerators) and those from it on.
KernelSummary summarise_kernel(const KernelLine& line, int first, int count) {
  assert(count > 0 && line.step > 0);
  const std::int64_t end = std::int64_t{first} + count;
  // The first tap whose numerator is not negative, within [first, end].
  const std::int64_t ceil_centre =
      -line.offset >= 0 ? (-line.offset + line.step - 1) / line.step : -(line.offset / line.step);
  const std::int64_t split = std::clamp<std::int64_t>(ceil_centre, first, end);
  const auto numerator = [&](std::int64_t j) { return line.step * j + line.offset; };
  const bool before_is_nearer =
      split > first && (split == end || -numerator(split - 1) <= numerator(split));
  return {tap_sum(line, first, count), static_cast<int>(before_is_nearer ? split - 1 : split)};
}

HWY_EXPORT(RoundWeights);

std::int64_t round_kernel(const KernelLine& line, int first, int count, double scale,
                          std::int64_t* out) {
  const Rounding job{samples_for(line), numerator_at(line, first), static_cast<double>(line.step),
                     scale};
  return HWY_DYNAMIC_DISPATCH(RoundWeights)(job, count, out);
}

}  // namespace zev::render::lanczos
#endif  // HWY_ONCE
