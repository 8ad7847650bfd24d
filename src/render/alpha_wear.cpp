#include "render/alpha_wear.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "render/q15_share.h"

#ifndef ZEV_RENDER_ALPHA_WEAR_LANES
#define ZEV_RENDER_ALPHA_WEAR_LANES
namespace zev::render {
// The reductions in whole numbers. The share A x I / 100, truncated, is (2A x M) >> 16 with
// M = q15_share(I), which is too close to I / 100 to reach the next whole number. The
// table, computed in fractions, is one less at a few wear alphas (100 x 0.29 comes out just
// below 29, and no intensity has more than three such alphas); those are found by
// comparing with the table and taken off lane by lane. Unused places hold -1, which no
// alpha equals.
constexpr std::size_t kMaxOneLess = 3;

struct LaneReductions {
  int multiplier = 0;
  std::array<int, kMaxOneLess> one_less{-1, -1, -1};
};
}  // namespace zev::render
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "render/alpha_wear.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "render/simd_dispatch.h"

HWY_BEFORE_NAMESPACE();
namespace zev::render {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// One pixel per 32-bit lane: the reduction goes into the alpha byte of each lane (whose
// upper 16 bits stay 0 throughout) and is taken off by a saturating byte subtraction,
// which leaves the colours as they are. Returns how many pixels it did.
std::size_t WearVectors(const Rgba* from, const Rgba* wear, Rgba* to, std::size_t count,
                        const LaneReductions& lanes) {
#if ZEV_SIMD_PLAIN
  (void)from, (void)wear, (void)to, (void)count, (void)lanes;
  return 0;
#else
  const hn::ScalableTag<std::uint32_t> d32;
  const hn::Repartition<std::uint16_t, decltype(d32)> d16;
  const hn::Repartition<std::uint8_t, decltype(d32)> d8;
  const auto multiplier = hn::Set(d16, static_cast<std::uint16_t>(lanes.multiplier));
  const auto low_halves = hn::Set(d32, 0xFFFFu);
  const auto one_less_0 = hn::Set(d32, static_cast<std::uint32_t>(lanes.one_less[0]));
  const auto one_less_1 = hn::Set(d32, static_cast<std::uint32_t>(lanes.one_less[1]));
  const auto one_less_2 = hn::Set(d32, static_cast<std::uint32_t>(lanes.one_less[2]));
  const auto* wear_words = reinterpret_cast<const std::uint32_t*>(wear);
  const auto* from_bytes = reinterpret_cast<const std::uint8_t*>(from);
  auto* to_bytes = reinterpret_cast<std::uint8_t*>(to);
  const std::size_t pixels = hn::Lanes(d32);
  std::size_t i = 0;
  for (; i + pixels <= count; i += pixels) {
    const auto alpha = hn::ShiftRight<24>(hn::LoadU(d32, wear_words + i));
    const auto twice = hn::BitCast(d16, hn::Add(alpha, alpha));
    auto reduction = hn::And(hn::BitCast(d32, hn::MulHigh(twice, multiplier)), low_halves);
    reduction = hn::Sub(reduction, hn::IfThenElseZero(hn::Eq(alpha, one_less_0), hn::Set(d32, 1)));
    reduction = hn::Sub(reduction, hn::IfThenElseZero(hn::Eq(alpha, one_less_1), hn::Set(d32, 1)));
    reduction = hn::Sub(reduction, hn::IfThenElseZero(hn::Eq(alpha, one_less_2), hn::Set(d32, 1)));
    const auto values = hn::LoadU(d8, from_bytes + i * 4);
    hn::StoreU(hn::SaturatedSub(values, hn::BitCast(d8, hn::ShiftLeft<24>(reduction))), d8,
               to_bytes + i * 4);
  }
  return i;
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace zev::render
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zev::render {
namespace {

void wear_pixels(const Rgba* from, const Rgba* wear, Rgba* to, std::size_t count,
                 const std::array<std::uint8_t, 256>& reductions) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t alpha = from[i].a;
    to[i] = from[i];
    to[i].a = static_cast<std::uint8_t>(alpha - std::min(alpha, reductions[wear[i].a]));
  }
}

// Nothing when the table departs from the whole numbers in a way the lanes cannot follow.
std::optional<LaneReductions> lane_reductions(const WearReductions& reductions) {
  LaneReductions lanes;
  lanes.multiplier = q15_share(reductions.intensity);
  std::size_t found = 0;
  for (int alpha = 0; alpha < 256; ++alpha) {
    const int excess = ((2 * alpha * lanes.multiplier) >> 16) -
                       reductions.by_alpha[static_cast<std::size_t>(alpha)];
    if (excess == 0) {
      continue;
    }
    if (excess != 1 || found == kMaxOneLess) {
      return std::nullopt;
    }
    lanes.one_less[found++] = alpha;
  }
  return lanes;
}

}  // namespace

ZEV_SIMD_EXPORT(WearVectors);

WearReductions wear_reductions(int intensity) {
  assert(intensity >= 0 && intensity <= 100);
  const double share = intensity / 100.0;
  WearReductions reductions{intensity, {}};
  for (int alpha = 0; alpha < 256; ++alpha) {
    reductions.by_alpha[static_cast<std::size_t>(alpha)] = static_cast<std::uint8_t>(alpha * share);
  }
  return reductions;
}

Raster wear_alpha(const Raster& image, const Raster& wear, const WearReductions& reductions) {
  assert(image.width() == wear.width() && image.height() == wear.height());
  Raster out = Raster::for_overwrite(image.width(), image.height());
  const Rgba* from = image.pixels().data();
  const Rgba* from_wear = wear.pixels().data();
  Rgba* to = out.pixels().data();
  const std::size_t count = out.pixels().size();
  std::size_t done = 0;
  if (const std::optional<LaneReductions> lanes = lane_reductions(reductions)) {
    done = ZEV_SIMD_CALL(WearVectors)(from, from_wear, to, count, *lanes);
  }
  wear_pixels(from + done, from_wear + done, to + done, count - done, reductions.by_alpha);
  return out;
}

}  // namespace zev::render
#endif  // HWY_ONCE
