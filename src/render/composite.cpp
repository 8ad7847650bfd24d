#include "render/composite.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "render/q15_share.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "render/composite.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "render/simd_dispatch.h"

HWY_BEFORE_NAMESPACE();
namespace zev::render {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void composite_pixels(const Rgba* top, const Rgba* under, Rgba* to, std::size_t count,
                      const ChannelTable& table) {
  for (std::size_t i = 0; i < count; ++i) {
    const Rgba pixel = top[i];
    to[i] = source_over({table[pixel.r], table[pixel.g], table[pixel.b], table[pixel.a]}, under[i]);
  }
}

// Groups of up to eight pixels. Each pixel's bytes are split into 16-bit lanes: red and
// blue (the even bytes) in one vector, green and alpha (the odd bytes) in another. Each
// lane gives the result of mix_over_opaque for the table's entries:
//  - the table by formula, (p x I + 50) / 100, is one rounding multiply,
//    (p x M + 2^14) >> 15 with M = q15_share(I): p x M / 2^15 is too close to p x I / 100
//    to reach the next hundredth, so adding one half and dropping the fraction gives the
//    table's entry, halves upward included. At I = 100, M is cut to 2^15 - 1 (a signed
//    multiplier), within a 2^15-th of 1, and still gives p;
//  - x = t a + d (255 - a) stays at or below 255 x 255, and ((x + 128) x 257) >> 16 is
//    exactly (x + 127) / 255 over that range.
// Groups with an image pixel that is not opaque go pixel by pixel. Returns how many
// pixels it did.
std::size_t CompositeVectors(const Rgba* top, const Rgba* under, Rgba* to, std::size_t count,
                             const DirtTable& table) {
#if ZEV_SIMD_PLAIN
  (void)top, (void)under, (void)to, (void)count, (void)table;
  return 0;
#else
  const hn::CappedTag<std::uint32_t, 8> d32;
  const hn::Repartition<std::uint16_t, decltype(d32)> d16;
  using V16 = hn::Vec<decltype(d16)>;
  const hn::RebindToSigned<decltype(d16)> di16;
  const auto share =
      hn::Set(di16, static_cast<std::int16_t>(std::min(q15_share(table.intensity), 32767)));
  const V16 full = hn::Set(d16, 255);
  const V16 half = hn::Set(d16, 128);
  const V16 by_257 = hn::Set(d16, 257);
  const V16 even_bytes = hn::Set(d16, 0x00FF);
  const auto opaque = hn::Set(d32, 0xFF000000u);
  const auto map = [&](V16 p) {
    return hn::BitCast(d16, hn::MulFixedPoint15(hn::BitCast(di16, p), share));
  };
  const auto mix = [&](V16 t, V16 d, V16 a, V16 rest) {
    return hn::MulHigh(hn::Add(hn::Add(hn::Mul(t, a), hn::Mul(d, rest)), half), by_257);
  };
  const std::size_t pixels = hn::Lanes(d32);
  const auto* above_words = reinterpret_cast<const std::uint32_t*>(top);
  const auto* below_words = reinterpret_cast<const std::uint32_t*>(under);
  auto* out_words = reinterpret_cast<std::uint32_t*>(to);
  std::size_t i = 0;
  for (; i + pixels <= count; i += pixels) {
    const auto below = hn::LoadU(d32, below_words + i);
    if (!hn::AllTrue(d32, hn::Eq(hn::And(below, opaque), opaque))) {
      composite_pixels(top + i, under + i, to + i, pixels, table.entries);
      continue;
    }
    const V16 above = hn::BitCast(d16, hn::LoadU(d32, above_words + i));
    const V16 t_even = map(hn::And(above, even_bytes));
    const V16 t_odd = map(hn::ShiftRight<8>(above));
    const auto alpha = hn::ShiftRight<16>(hn::BitCast(d32, t_odd));
    const V16 a = hn::BitCast(d16, hn::Or(alpha, hn::ShiftLeft<16>(alpha)));
    const V16 rest = hn::Sub(full, a);
    const V16 under16 = hn::BitCast(d16, below);
    const V16 even = mix(t_even, hn::And(under16, even_bytes), a, rest);
    const V16 odd = mix(t_odd, hn::ShiftRight<8>(under16), a, rest);
    const auto mixed = hn::Or(hn::BitCast(d32, even), hn::BitCast(d32, hn::ShiftLeft<8>(odd)));
    hn::StoreU(hn::Or(mixed, opaque), d32, out_words + i);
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

std::uint8_t divide_rounded(std::uint32_t numerator, std::uint32_t denominator) {
  return static_cast<std::uint8_t>((2 * numerator + denominator) / (2 * denominator));
}

// (t a + d (255 - a)) / 255, rounded; never exactly half-way, since 255 is odd.
std::uint8_t mix_over_opaque(std::uint32_t t, std::uint32_t d, std::uint32_t a) {
  return static_cast<std::uint8_t>((t * a + d * (255 - a) + 127) / 255);
}

}  // namespace

ZEV_SIMD_EXPORT(CompositeVectors);

Rgba source_over(Rgba layer, Rgba image) {
  const std::uint32_t a = layer.a;
  const std::uint32_t b = image.a;
  if (a == 0) {
    return image;
  }
  if (a == 255 || b == 0) {
    return layer;
  }
  if (b == 255) {
    return {mix_over_opaque(layer.r, image.r, a), mix_over_opaque(layer.g, image.g, a),
            mix_over_opaque(layer.b, image.b, a), 255};
  }
  // In units of 1 / (255 x 255): alpha = a x 255 + b x (255 - a).
  const std::uint32_t layer_weight = a * 255;
  const std::uint32_t image_weight = b * (255 - a);
  const std::uint32_t alpha = layer_weight + image_weight;
  const auto colour = [&](std::uint32_t t, std::uint32_t d) {
    return divide_rounded(t * layer_weight + d * image_weight, alpha);
  };
  return {colour(layer.r, image.r), colour(layer.g, image.g), colour(layer.b, image.b),
          static_cast<std::uint8_t>((alpha + 127) / 255)};
}

Raster composite_over(const Raster& image, const Raster& layer, const DirtTable& table) {
  assert(image.width() == layer.width() && image.height() == layer.height());
  Raster out = Raster::for_overwrite(image.width(), image.height());
  const Rgba* top = layer.pixels().data();
  const Rgba* under = image.pixels().data();
  Rgba* to = out.pixels().data();
  const std::size_t count = out.pixels().size();
  const std::size_t done = ZEV_SIMD_CALL(CompositeVectors)(top, under, to, count, table);
  HWY_STATIC_DISPATCH(composite_pixels)
  (top + done, under + done, to + done, count - done, table.entries);
  return out;
}

}  // namespace zev::render
#endif  // HWY_ONCE
