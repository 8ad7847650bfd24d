#include "render/resample_simd.h"

#include <cassert>
#include <utility>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "render/resample_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

// The scalar target runs the plain loops alone (resample_simd.h).
#define ZEV_SIMD_VECTORS (HWY_TARGET != HWY_SCALAR)

HWY_BEFORE_NAMESPACE();
namespace zev::render::lanczos {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Vectors of up to sixteen int16 values: a horizontal step then takes at most eight taps,
// which every padded window holds a whole number of.
using D16 = hn::CappedTag<std::int16_t, 16>;
using D32 = hn::Repartition<std::int32_t, D16>;
using V16 = hn::Vec<D16>;
using V32 = hn::Vec<D32>;

int GroupTaps() {
  return ZEV_SIMD_VECTORS ? static_cast<int>(hn::Lanes(D16()) / 2) : 0;
}

#if ZEV_SIMD_VECTORS

// Lane i: a[2i] * w0 + a[2i + 1] * w1 for the weight pair (w0, w1) in lane i, exactly.
V32 pair_sums(V16 a, V32 pairs) {
  const D32 d32;
  V32 odd = hn::Zero(d32);
  const V32 even =
      hn::ReorderWidenMulAccumulate(d32, a, hn::BitCast(D16(), pairs), hn::Zero(d32), odd);
  return hn::RearrangeToOddPlusEven(even, odd);
}

V16 load_values(const std::int16_t* p) {
  return hn::LoadU(D16(), p);
}
V16 load_values(const std::uint8_t* p) {
  return hn::PromoteTo(D16(), hn::LoadU(hn::Rebind<std::uint8_t, D16>(), p));
}

template <class V>
V round_shift(V sum, int shift) {
  return hn::ShiftRightSame(hn::Add(sum, hn::Set(hn::DFromV<V>(), 1 << (shift - 1))), shift);
}

// The four channel sums of a vector of them, one per 128-bit block.
template <class V>
auto fold_blocks(V sum) {
  if constexpr (hn::MaxLanes(hn::DFromV<V>()) == 8) {
    return hn::Add(hn::LowerHalf(sum), hn::UpperHalf(hn::FixedTag<std::int32_t, 4>(), sum));
  } else {
    return sum;
  }
}
#endif

#if ZEV_SIMD_VECTORS
// The four channel sums of a window of `steps` whole steps of G = lanes / 2 taps. A step
// loads two vectors, a (taps 0 to G / 2 - 1) and b (the rest), and interleaves them
// within each 128-bit block: block j of the lower half then holds the channels of taps 2j
// and 2j + G / 2 side by side, the upper half those of taps 2j + 1 and 2j + 1 + G / 2.
// horizontal_weights lays out the weight pairs to match.
template <typename T>
hn::Vec<hn::FixedTag<std::int32_t, 4>> window_sums(const T* pixels, const std::int32_t* pairs,
                                                   int steps) {
  const D16 d16;
  const D32 d32;
  const auto lanes = static_cast<int>(hn::Lanes(d16));
  const int group = lanes / 2;
  V32 sum_a = hn::Zero(d32);
  V32 sum_b = hn::Zero(d32);
  // Unrolled, GCC loads each vector once instead of once per interleave.
#pragma GCC unroll 4
  for (int g = 0; g < steps; ++g) {
    const V16 a = load_values(pixels + g * group * kChannels);
    const V16 b = load_values(pixels + g * group * kChannels + lanes);
    sum_a = hn::Add(sum_a, pair_sums(hn::InterleaveLower(d16, a, b), hn::LoadU(d32, pairs)));
    sum_b =
        hn::Add(sum_b, pair_sums(hn::InterleaveUpper(d16, a, b), hn::LoadU(d32, pairs + group)));
    pairs += lanes;
  }
  return fold_blocks(hn::Add(sum_a, sum_b));
}
#endif

// Windows of whole steps (those of every picture at least as wide as a padded window) a
// step at a time; the others, and all on the scalar target, one tap at a time.
template <typename T>
void horizontal(const T* src, const PassWeights& weights, std::int16_t* dst) {
  const AxisTable& table = weights.table;
  const int taps = table.taps;
  const int shift = shift_for<T>(table.bits);
  const int group = weights.group_taps;
  assert(group == GroupTaps());  // laid out for this target
  const int steps = group == 0 ? 0 : taps / group;
  [[maybe_unused]] const bool whole_steps = steps > 0 && steps * group == taps;
  const int outputs = static_cast<int>(table.first.size());
  for (int x = 0; x < outputs; ++x) {
    const T* pixels =
        src + static_cast<std::size_t>(table.first[static_cast<std::size_t>(x)]) * kChannels;
    std::int16_t* out = dst + x * kChannels;
#if ZEV_SIMD_VECTORS
    if (whole_steps) {
      const hn::FixedTag<std::int16_t, 4> d4;
      const std::int32_t* pairs =
          weights.pairs.data() + static_cast<std::size_t>(x) * 2 * static_cast<std::size_t>(taps);
      hn::StoreU(hn::DemoteTo(d4, round_shift(window_sums(pixels, pairs, steps), shift)), d4, out);
      continue;
    }
#endif
    const std::int16_t* w = table.weights.data() + static_cast<std::size_t>(x) * taps;
    std::int32_t sum[kChannels] = {0, 0, 0, 0};
    for (int k = 0; k < taps; ++k) {
      for (int c = 0; c < kChannels; ++c) {
        sum[c] += w[k] * static_cast<std::int32_t>(pixels[k * kChannels + c]);
      }
    }
    for (int c = 0; c < kChannels; ++c) {
      out[c] = to_working(sum[c], shift);
    }
  }
}

// Values v of two rows side by side, multiplied by a pair of weights: within each block
// the interleaved halves hold values 0-3 and 4-7, which the saturating pack puts back in
// order. The values after the last two whole vectors go one at a time.
template <typename T>
void vertical(const T* const* rows, const PassWeights& weights, int n, int values,
              std::int16_t* dst) {
  const AxisTable& table = weights.table;
  const int taps = table.taps;
  const int shift = shift_for<T>(table.bits);
  int v = 0;
#if ZEV_SIMD_VECTORS
  const D16 d16;
  const D32 d32;
  const auto lanes = static_cast<int>(hn::Lanes(d16));
  const std::int32_t* pairs =
      weights.pairs.data() + static_cast<std::size_t>(n) * static_cast<std::size_t>((taps + 1) / 2);
  for (; v + 2 * lanes <= values; v += 2 * lanes) {
    V32 sum[4] = {hn::Zero(d32), hn::Zero(d32), hn::Zero(d32), hn::Zero(d32)};
    for (int k = 0; k < taps; k += 2) {
      const T* a = rows[k] + v;
      const T* b = (k + 1 < taps ? rows[k + 1] : rows[k]) + v;
      const V32 w = hn::Set(d32, pairs[k / 2]);
      for (int h = 0; h < 2; ++h) {
        const V16 va = load_values(a + h * lanes);
        const V16 vb = load_values(b + h * lanes);
        sum[2 * h] = hn::Add(sum[2 * h], pair_sums(hn::InterleaveLower(d16, va, vb), w));
        sum[2 * h + 1] = hn::Add(sum[2 * h + 1], pair_sums(hn::InterleaveUpper(d16, va, vb), w));
      }
    }
    for (int h = 0; h < 2; ++h) {
      hn::StoreU(hn::ReorderDemote2To(d16, round_shift(sum[2 * h], shift),
                                      round_shift(sum[2 * h + 1], shift)),
                 d16, dst + v + h * lanes);
    }
  }
#endif
  const std::int16_t* w = table.weights.data() + static_cast<std::size_t>(n) * taps;
  for (; v < values; ++v) {
    std::int32_t sum = 0;
    for (int k = 0; k < taps; ++k) {
      sum += w[k] * static_cast<std::int32_t>(rows[k][v]);
    }
    dst[v] = to_working(sum, shift);
  }
}

#if ZEV_SIMD_VECTORS
using D64 = hn::CappedTag<std::int64_t, 4>;
using V64 = hn::Vec<D64>;

template <typename T>
V64 load_wide(const T* p) {
  const hn::Rebind<std::int32_t, D64> d32;
  return hn::PromoteTo(D64(), hn::PromoteTo(d32, hn::LoadU(hn::Rebind<T, D64>(), p)));
}

// Weights fit in int32, so the signed 32 x 32 -> 64-bit product of the low halves is
// exact.
V64 times(V64 values, V64 weight) {
  const hn::Repartition<std::int32_t, D64> d32;
  return hn::MulEven(hn::BitCast(d32, values), hn::BitCast(d32, weight));
}

// sums[v..] += N vectors of values from v, summed over every tap in two sums each (even
// and odd taps) so that one addition need not wait for the last: a picture one pixel wide
// has nothing else to do.
template <int N, typename T>
void wide_vectors(const T* const* rows, const std::int64_t* weights, int taps, int v,
                  std::int64_t* sums) {
  const D64 d64;
  const auto lanes = static_cast<int>(hn::Lanes(d64));
  V64 even[N];
  V64 odd[N];
  for (int b = 0; b < N; ++b) {
    even[b] = hn::LoadU(d64, sums + v + b * lanes);
    odd[b] = hn::Zero(d64);
  }
  int k = 0;
  for (; k + 2 <= taps; k += 2) {
    const V64 w0 = hn::Set(d64, weights[k]);
    const V64 w1 = hn::Set(d64, weights[k + 1]);
    for (int b = 0; b < N; ++b) {
      even[b] = hn::Add(even[b], times(load_wide(rows[k] + v + b * lanes), w0));
      odd[b] = hn::Add(odd[b], times(load_wide(rows[k + 1] + v + b * lanes), w1));
    }
  }
  for (int b = 0; b < N; ++b) {
    if (k < taps) {
      even[b] =
          hn::Add(even[b], times(load_wide(rows[k] + v + b * lanes), hn::Set(d64, weights[k])));
    }
    hn::StoreU(hn::Add(even[b], odd[b]), d64, sums + v + b * lanes);
  }
}
#endif

// Four vectors at a time while they last, each row read in pieces while the sums stay in
// registers, then one; then the values left over one at a time.
template <typename T>
void wide(const T* const* rows, const std::int64_t* weights, int taps, int values,
          std::int64_t* sums) {
  int v = 0;
#if ZEV_SIMD_VECTORS
  const auto lanes = static_cast<int>(hn::Lanes(D64()));
  for (; v + 4 * lanes <= values; v += 4 * lanes) {
    wide_vectors<4>(rows, weights, taps, v, sums);
  }
  for (; v + lanes <= values; v += lanes) {
    wide_vectors<1>(rows, weights, taps, v, sums);
  }
#endif
  for (; v < values; ++v) {
    std::int64_t sum = sums[v];
    for (int k = 0; k < taps; ++k) {
      sum += weights[k] * rows[k][v];
    }
    sums[v] = sum;
  }
}

// Each pixel's alpha in its four lanes, 255 in place of the alpha lane; products stay
// below 65536, so the low 16 bits are exact. The pixels left over go one at a time:
// (v * a + 2) >> 2 and (255 * a + 2) >> 2.
void Premultiply(const Rgba* src, std::int16_t* dst, std::size_t count) {
  std::size_t i = 0;
#if ZEV_SIMD_VECTORS
  const hn::CappedTag<std::uint16_t, 16> d16;
  const hn::Rebind<std::uint8_t, decltype(d16)> d8;
  const hn::Repartition<std::uint64_t, decltype(d16)> d64;
  const hn::RebindToSigned<decltype(d16)> di16;
  const std::size_t pixels = hn::Lanes(d16) / kChannels;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(src);
  for (; i + pixels <= count; i += pixels) {
    const auto values = hn::PromoteTo(d16, hn::LoadU(d8, bytes + i * kChannels));
    const auto alpha = hn::ShiftRight<48>(hn::BitCast(d64, values));
    const auto factor =
        hn::Or(hn::Or(alpha, hn::ShiftLeft<16>(alpha)),
               hn::Or(hn::ShiftLeft<32>(alpha), hn::Set(d64, std::uint64_t{255} << 48)));
    const auto product = hn::Mul(values, hn::BitCast(d16, factor));
    const auto out = hn::ShiftRight<2>(hn::Add(product, hn::Set(d16, 2)));
    hn::StoreU(hn::BitCast(di16, out), di16, dst + i * kChannels);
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

// Highway exports a function by its name: one name for each kind of value.
constexpr auto& HorizontalRow8 = horizontal<std::uint8_t>;
constexpr auto& HorizontalRow16 = horizontal<std::int16_t>;
constexpr auto& VerticalRow8 = vertical<std::uint8_t>;
constexpr auto& VerticalRow16 = vertical<std::int16_t>;
constexpr auto& WideSums8 = wide<std::uint8_t>;
constexpr auto& WideSums16 = wide<std::int16_t>;

}  // namespace HWY_NAMESPACE
}  // namespace zev::render::lanczos
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zev::render::lanczos {
namespace {

// Two int16 weights in one int32, the first in the low half: a pair of taps.
std::int32_t weight_pair(std::int16_t low, std::int16_t high) {
  return static_cast<std::int32_t>(
      static_cast<std::uint16_t>(low) |
      (static_cast<std::uint32_t>(static_cast<std::uint16_t>(high)) << 16));
}

}  // namespace

HWY_EXPORT(GroupTaps);
HWY_EXPORT(HorizontalRow8);
HWY_EXPORT(HorizontalRow16);
HWY_EXPORT(VerticalRow8);
HWY_EXPORT(VerticalRow16);
HWY_EXPORT(WideSums8);
HWY_EXPORT(WideSums16);
HWY_EXPORT(Premultiply);

int horizontal_group_taps() {
  return HWY_DYNAMIC_DISPATCH(GroupTaps)();
}

// Per step of G taps: the pairs of the lower interleaved half, block j holding taps 2j
// and 2j + G / 2 (in each of its four lanes), then those of the upper half, taps 2j + 1
// and 2j + 1 + G / 2. Windows that are not whole steps need none.
PassWeights horizontal_weights(AxisTable table) {
  PassWeights weights{std::move(table), {}, horizontal_group_taps()};
  const AxisTable& t = weights.table;
  const int group = weights.group_taps;
  const int outputs = group > 0 && t.taps % group == 0 ? static_cast<int>(t.first.size()) : 0;
  for (int x = 0; x < outputs; ++x) {
    const std::int16_t* w = t.weights.data() + static_cast<std::size_t>(x) * t.taps;
    for (int g = 0; g < t.taps; g += group) {
      for (int half = 0; half < 2; ++half) {
        for (int j = 0; j < group / 4; ++j) {
          const int tap = g + 2 * j + half;
          weights.pairs.insert(weights.pairs.end(), 4, weight_pair(w[tap], w[tap + group / 2]));
        }
      }
    }
  }
  return weights;
}

PassWeights vertical_weights(AxisTable table) {
  PassWeights weights{std::move(table), {}, 0};
  const AxisTable& t = weights.table;
  const int outputs = static_cast<int>(t.first.size());
  for (int n = 0; n < outputs; ++n) {
    const std::int16_t* w = t.weights.data() + static_cast<std::size_t>(n) * t.taps;
    for (int k = 0; k < t.taps; k += 2) {
      weights.pairs.push_back(weight_pair(w[k], k + 1 < t.taps ? w[k + 1] : std::int16_t{0}));
    }
  }
  return weights;
}

void horizontal_row(const std::uint8_t* src, const PassWeights& weights, std::int16_t* dst) {
  HWY_DYNAMIC_DISPATCH(HorizontalRow8)(src, weights, dst);
}
void horizontal_row(const std::int16_t* src, const PassWeights& weights, std::int16_t* dst) {
  HWY_DYNAMIC_DISPATCH(HorizontalRow16)(src, weights, dst);
}
void vertical_row(const std::uint8_t* const* rows, const PassWeights& weights, int n, int values,
                  std::int16_t* dst) {
  HWY_DYNAMIC_DISPATCH(VerticalRow8)(rows, weights, n, values, dst);
}
void vertical_row(const std::int16_t* const* rows, const PassWeights& weights, int n, int values,
                  std::int16_t* dst) {
  HWY_DYNAMIC_DISPATCH(VerticalRow16)(rows, weights, n, values, dst);
}
void wide_sums(const std::uint8_t* const* rows, const std::int64_t* weights, int taps, int values,
               std::int64_t* sums) {
  HWY_DYNAMIC_DISPATCH(WideSums8)(rows, weights, taps, values, sums);
}
void wide_sums(const std::int16_t* const* rows, const std::int64_t* weights, int taps, int values,
               std::int64_t* sums) {
  HWY_DYNAMIC_DISPATCH(WideSums16)(rows, weights, taps, values, sums);
}
void premultiply(const Rgba* src, std::int16_t* dst, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(Premultiply)(src, dst, count);
}

}  // namespace zev::render::lanczos
#endif  // HWY_ONCE
