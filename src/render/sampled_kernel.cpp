#include "render/sampled_kernel.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <vector>

#include "render/lanczos_weights.h"

#if defined(ZEV_CAN_COMPILE_AVX2)
#include <immintrin.h>
#endif

namespace zev::render::lanczos {
namespace {

constexpr int kSamplesPerUnit = 4096;
constexpr int kLanes = 4;
// Windows with at least this many taps between two samples are added up sample by sample.
constexpr std::int64_t kTapsPerSampleForSides = 8;

// A sample and the step to the next one, side by side, so that one load fetches both.
struct KernelSample {
  double value;
  double step;
};

const std::vector<KernelSample>& kernel_samples() {
  static const std::vector<KernelSample> samples = [] {
    const int count = static_cast<int>(kLobes) * kSamplesPerUnit + 1;
    std::vector<double> values(static_cast<std::size_t>(count) + 1, 0.0);
    for (int n = 0; n < count; ++n) {
      values[static_cast<std::size_t>(n)] = lanczos3(static_cast<double>(n) / kSamplesPerUnit);
    }
    std::vector<KernelSample> table(static_cast<std::size_t>(count));
    for (std::size_t n = 0; n < table.size(); ++n) {
      table[n] = {values[n], values[n + 1] - values[n]};
    }
    return table;
  }();
  return samples;
}

// The kernel's value for a distance numerator, one tap at a time.
class Interpolation {
 public:
  explicit Interpolation(const KernelLine& line)
      : samples_(kernel_samples().data()),
        last_(static_cast<double>(kernel_samples().size() - 1)),
        to_sample_(kSamplesPerUnit / line.denominator) {}

  double at(double numerator) const {
    const double position = std::min(std::fabs(numerator) * to_sample_, last_);
    const auto below = static_cast<int>(position);
    const KernelSample& sample = samples_[below];
    return sample.value + (position - static_cast<double>(below)) * sample.step;
  }

  const KernelSample* samples() const { return samples_; }
  double last() const { return last_; }
  double to_sample() const { return to_sample_; }

 private:
  const KernelSample* samples_;
  double last_;
  double to_sample_;  // kSamplesPerUnit over the line's denominator
};

// The numerator of source pixel j's distance, exactly: inside a window it is a whole
// number below 3 * 2^33 in magnitude.
double numerator_at(const KernelLine& line, int j) {
  return static_cast<double>(line.step * j + line.offset);
}

// Taps [from, count) of the window, one at a time.
std::int64_t round_plain(const KernelLine& line, int first, int from, int count, double scale,
                         std::int64_t* out) {
  const Interpolation kernel(line);
  const auto step = static_cast<double>(line.step);
  double numerator = numerator_at(line, first + from);
  std::int64_t sum = 0;
  for (int k = from; k < count; ++k, numerator += step) {
    const double scaled = kernel.at(numerator) * scale + 0.5;
    const auto whole = static_cast<std::int64_t>(scaled);
    // floor(scaled), without a branch that the signs of the lobes would make unpredictable.
    const std::int64_t weight =
        whole - static_cast<std::int64_t>(static_cast<double>(whole) > scaled);
    out[k] = weight;
    sum += weight;
  }
  return sum;
}

#if defined(ZEV_CAN_COMPILE_AVX2)

// Four taps at a time: the operations of Interpolation::at on each lane.
class FourTaps {
 public:
  ZEV_TARGET_AVX2 FourTaps(const KernelLine& line, int first)
      : samples_(Interpolation(line).samples()),
        last_(_mm256_set1_pd(Interpolation(line).last())),
        to_sample_(_mm256_set1_pd(Interpolation(line).to_sample())),
        step_(_mm256_set1_pd(4.0 * static_cast<double>(line.step))) {
    const double n = numerator_at(line, first);
    const auto s = static_cast<double>(line.step);
    numerators_ = _mm256_setr_pd(n, n + s, n + 2.0 * s, n + 3.0 * s);
  }

  // The values of the next four taps.
  ZEV_TARGET_AVX2 __m256d next() {
    const __m256d distance = _mm256_andnot_pd(_mm256_set1_pd(-0.0), numerators_);
    const __m256d position = _mm256_min_pd(_mm256_mul_pd(distance, to_sample_), last_);
    const __m128i below = _mm256_cvttpd_epi32(position);
    const __m256d fraction = _mm256_sub_pd(position, _mm256_cvtepi32_pd(below));
    // {value, step} of taps 0 and 2, then of taps 1 and 3: unpacked into the values and
    // the steps of taps 0 to 3.
    const __m256d even =
        _mm256_set_m128d(load(_mm_extract_epi32(below, 2)), load(_mm_cvtsi128_si32(below)));
    const __m256d odd =
        _mm256_set_m128d(load(_mm_extract_epi32(below, 3)), load(_mm_extract_epi32(below, 1)));
    const __m256d value = _mm256_unpacklo_pd(even, odd);
    const __m256d step = _mm256_unpackhi_pd(even, odd);
    numerators_ = _mm256_add_pd(numerators_, step_);
    return _mm256_add_pd(value, _mm256_mul_pd(fraction, step));
  }

 private:
  ZEV_TARGET_AVX2 __m128d load(int n) const { return _mm_loadu_pd(&samples_[n].value); }

  const KernelSample* samples_;
  __m256d last_;
  __m256d to_sample_;
  __m256d step_;
  __m256d numerators_;
};

ZEV_TARGET_AVX2 std::int64_t round_avx2(const KernelLine& line, int first, int count, double scale,
                                        std::int64_t* out) {
  FourTaps taps(line, first);
  const __m256d times = _mm256_set1_pd(scale);
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d magic = _mm256_set1_pd(0x1.8p52);
  __m256i sum = _mm256_setzero_si256();
  int k = 0;
  for (; k + kLanes <= count; k += kLanes) {
    const __m256d scaled = _mm256_add_pd(_mm256_mul_pd(taps.next(), times), half);
    // A whole number w below 2^51 in magnitude: w + 1.5 * 2^52 has the bits of
    // 1.5 * 2^52 plus w.
    const __m256d shifted = _mm256_add_pd(_mm256_floor_pd(scaled), magic);
    const __m256i weight =
        _mm256_sub_epi64(_mm256_castpd_si256(shifted), _mm256_castpd_si256(magic));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), weight);
    sum = _mm256_add_epi64(sum, weight);
  }
  std::int64_t lanes[kLanes];
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), sum);
  return lanes[0] + lanes[1] + lanes[2] + lanes[3] + round_plain(line, first, k, count, scale, out);
}

#endif  // ZEV_CAN_COMPILE_AVX2

// The interpolated values of `count` taps on one side of the centre, from the nearest
// outwards: the first lies p / d samples from the centre, each next one delta / d
// further. Between samples m and m + 1 the value is value(m) + step(m) * r / d for a tap
// r / d past sample m, so the c taps there add up to c * value(m) + step(m) * R / d, R the
// sum of their r: c * r0 + delta * c (c - 1) / 2, less than c * d, in whole numbers.
double side_sum(std::int64_t p, std::int64_t delta, std::int64_t d, std::int64_t count) {
  const KernelSample* samples = kernel_samples().data();
  double sum = 0.0;
  while (count > 0) {
    const std::int64_t m = p / d;
    const std::int64_t past = p - m * d;
    const std::int64_t here = std::min(count, (d - past + delta - 1) / delta);
    const std::int64_t past_sum = here * past + delta * (here * (here - 1) / 2);
    const KernelSample& sample = samples[m];
    sum += static_cast<double>(here) * sample.value +
           sample.step * (static_cast<double>(past_sum) / static_cast<double>(d));
    p += here * delta;
    count -= here;
  }
  return sum;
}

// The interpolated values of the taps [first, first + count) added one by one, in four
// sums (tap k to sum k % 4) so that one addition need not wait for the last, which are
// added as (0 + 1) + (2 + 3).
double tap_sum(const KernelLine& line, int first, int count) {
  const Interpolation kernel(line);
  const auto step = static_cast<double>(line.step);
  double numerator = numerator_at(line, first);
  double lanes[kLanes] = {0.0, 0.0, 0.0, 0.0};
  for (int k = 0; k < count; ++k, numerator += step) {
    lanes[k % kLanes] += kernel.at(numerator);
  }
  return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

}  // namespace

// Sample by sample where the taps are dense: the taps before the centre, nearest first,
// then those from the centre on, with distances in samples times the denominator in whole
// numbers, 4096 |numerator|. Where there are few taps between two samples, stepping
// from sample to sample (a division each) costs more than the taps: tap by tap.
KernelSummary summarise_kernel(const KernelLine& line, int first, int count) {
  assert(count > 0 && line.step > 0);
  const auto d = static_cast<std::int64_t>(line.denominator);
  assert(static_cast<double>(d) == line.denominator);
  const std::int64_t end = std::int64_t{first} + count;
  // The first tap whose numerator is not negative, within [first, end].
  const std::int64_t ceil_centre =
      -line.offset >= 0 ? (-line.offset + line.step - 1) / line.step : -(line.offset / line.step);
  const std::int64_t split = std::clamp<std::int64_t>(ceil_centre, first, end);
  const std::int64_t delta = kSamplesPerUnit * line.step;
  const auto numerator = [&](std::int64_t j) { return line.step * j + line.offset; };
  KernelSummary summary;
  if (d < kTapsPerSampleForSides * delta) {
    summary.sum = tap_sum(line, first, count);
  } else {
    if (split > first) {
      summary.sum += side_sum(-kSamplesPerUnit * numerator(split - 1), delta, d, split - first);
    }
    if (split < end) {
      summary.sum += side_sum(kSamplesPerUnit * numerator(split), delta, d, end - split);
    }
  }
  const bool before_is_nearer =
      split > first && (split == end || -numerator(split - 1) <= numerator(split));
  summary.centre = static_cast<int>(before_is_nearer ? split - 1 : split);
  return summary;
}

std::int64_t round_kernel(const KernelLine& line, int first, int count, double scale,
                          std::int64_t* out, VectorWidth vectors) {
#if defined(ZEV_CAN_COMPILE_AVX2)
  if (vectors == VectorWidth::eight_pixels) {
    return round_avx2(line, first, count, scale, out);
  }
#endif
  (void)vectors;
  return round_plain(line, first, 0, count, scale, out);
}

}  // namespace zev::render::lanczos
