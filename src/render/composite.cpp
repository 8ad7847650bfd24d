#include "render/composite.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "render/q15_share.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(ZEV_CAN_COMPILE_AVX2)
#include <immintrin.h>
#endif

namespace zev::render {
namespace {

Rgba map_pixel(Rgba pixel, const ChannelTable& table) {
  return {table[pixel.r], table[pixel.g], table[pixel.b], table[pixel.a]};
}

std::uint8_t divide_rounded(std::uint32_t numerator, std::uint32_t denominator) {
  return static_cast<std::uint8_t>((2 * numerator + denominator) / (2 * denominator));
}

// (t a + d (255 - a)) / 255, rounded; never exactly half-way, since 255 is odd.
std::uint8_t mix_over_opaque(std::uint32_t t, std::uint32_t d, std::uint32_t a) {
  return static_cast<std::uint8_t>((t * a + d * (255 - a) + 127) / 255);
}

void composite_pixels(const Rgba* top, const Rgba* under, Rgba* to, std::size_t count,
                      const ChannelTable& table) {
  for (std::size_t i = 0; i < count; ++i) {
    to[i] = source_over(map_pixel(top[i], table), under[i]);
  }
}

// The vector passes split each pixel's bytes into 16-bit lanes: red and blue (the even
// bytes) in one vector, green and alpha (the odd bytes) in another, with no shuffling.
// Each lane gives the result of mix_over_opaque for the table's entries:
//  - the table by formula, (p x I + 50) / 100: the numerator x stays at or below 25550,
//    and x x 41944 / 2^22 exceeds x / 100 by less than 0.006 there, too little to reach
//    the next whole number (x / 100 has hundredths only), so the top bits of the product,
//    shifted right by 6, are exactly x / 100;
//  - x = t a + d (255 - a) stays at or below 255 x 255, and ((x + 128) x 257) >> 16 is
//    exactly (x + 127) / 255 over that range.
// Groups with an image pixel that is not opaque go pixel by pixel.
constexpr short kReciprocalOf100 = static_cast<short>(41944);

#if defined(__SSE2__)
struct Lanes {
  __m128i intensity, fifty, reciprocal, full, half, by_257, even_bytes, opaque;
};

Lanes lanes_for(int intensity) {
  return {_mm_set1_epi16(static_cast<short>(intensity)),
          _mm_set1_epi16(50),
          _mm_set1_epi16(kReciprocalOf100),
          _mm_set1_epi16(255),
          _mm_set1_epi16(128),
          _mm_set1_epi16(257),
          _mm_set1_epi16(0x00FF),
          _mm_set1_epi32(static_cast<int>(0xFF000000u))};
}

__m128i map_lanes(__m128i p, const Lanes& k) {
  const __m128i x = _mm_add_epi16(_mm_mullo_epi16(p, k.intensity), k.fifty);
  return _mm_srli_epi16(_mm_mulhi_epu16(x, k.reciprocal), 6);
}

__m128i mix_lanes(__m128i t, __m128i d, __m128i a, __m128i rest, const Lanes& k) {
  const __m128i x = _mm_add_epi16(_mm_mullo_epi16(t, a), _mm_mullo_epi16(d, rest));
  return _mm_mulhi_epu16(_mm_add_epi16(x, k.half), k.by_257);
}

// Four layer pixels over four opaque image pixels.
__m128i mix_four_over_opaque(__m128i above, __m128i below, const Lanes& k) {
  const __m128i t_even = map_lanes(_mm_and_si128(above, k.even_bytes), k);
  const __m128i t_odd = map_lanes(_mm_srli_epi16(above, 8), k);
  const __m128i alpha = _mm_srli_epi32(t_odd, 16);
  const __m128i a = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
  const __m128i rest = _mm_sub_epi16(k.full, a);
  const __m128i even = mix_lanes(t_even, _mm_and_si128(below, k.even_bytes), a, rest, k);
  const __m128i odd = mix_lanes(t_odd, _mm_srli_epi16(below, 8), a, rest, k);
  return _mm_or_si128(_mm_or_si128(even, _mm_slli_epi16(odd, 8)), k.opaque);
}

std::size_t composite_fours(const Rgba* top, const Rgba* under, Rgba* to, std::size_t count,
                            const DirtTable& table) {
  const Lanes lanes = lanes_for(table.intensity);
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + i));
    const int full_bytes = _mm_movemask_epi8(_mm_cmpeq_epi8(below, _mm_set1_epi8(-1)));
    if ((full_bytes & 0x8888) != 0x8888) {
      composite_pixels(top + i, under + i, to + i, 4, table.entries);
      continue;
    }
    const __m128i above = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), mix_four_over_opaque(above, below, lanes));
  }
  return i;
}
#endif

#if defined(ZEV_CAN_COMPILE_AVX2)
// The same steps as composite_fours, on eight pixels. The twins differ on purpose where
// AVX2 has an instruction that SSE2 lacks: the table is applied with one rounding
// multiply (vpmulhrsw), the layer's alpha is spread over its lanes by one byte shuffle
// (vpshufb) and an opaque group is recognised by one test (vptest); SSE2 takes two or
// three instructions for each. The rounding multiply is (p x M + 2^14) >> 15 with
// M = q15_share(I): p x M / 2^15 is too close to p x I / 100 to reach the next
// hundredth, so adding one half and dropping the fraction gives the table's entry,
// halves upward included. At I = 100, M is cut to 2^15 - 1 (a signed multiplier),
// within a 2^15-th of 1, and still gives p.
struct WideLanes {
  __m256i share, full, half, by_257, even_bytes, opaque, alpha_twice;
};

ZEV_TARGET_AVX2 WideLanes wide_lanes_for(int intensity) {
  const int share = std::min(q15_share(intensity), 32767);
  return {
      _mm256_set1_epi16(static_cast<short>(share)), _mm256_set1_epi16(255), _mm256_set1_epi16(128),
      _mm256_set1_epi16(257), _mm256_set1_epi16(0x00FF),
      _mm256_set1_epi32(static_cast<int>(0xFF000000u)),
      // byte 2 of each pixel's green-and-alpha lanes (the alpha) into both lanes; -128
      // (top bit set) makes a zero byte
      _mm256_setr_epi8(2, -128, 2, -128, 6, -128, 6, -128, 10, -128, 10, -128, 14, -128, 14, -128,
                       2, -128, 2, -128, 6, -128, 6, -128, 10, -128, 10, -128, 14, -128, 14, -128)};
}

ZEV_TARGET_AVX2 __m256i map_wide_lanes(__m256i p, const WideLanes& k) {
  return _mm256_mulhrs_epi16(p, k.share);
}

ZEV_TARGET_AVX2 __m256i mix_wide_lanes(__m256i t, __m256i d, __m256i a, __m256i rest,
                                       const WideLanes& k) {
  const __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(t, a), _mm256_mullo_epi16(d, rest));
  return _mm256_mulhi_epu16(_mm256_add_epi16(x, k.half), k.by_257);
}

ZEV_TARGET_AVX2 __m256i mix_eight_over_opaque(__m256i above, __m256i below, const WideLanes& k) {
  const __m256i t_even = map_wide_lanes(_mm256_and_si256(above, k.even_bytes), k);
  const __m256i t_odd = map_wide_lanes(_mm256_srli_epi16(above, 8), k);
  const __m256i a = _mm256_shuffle_epi8(t_odd, k.alpha_twice);
  const __m256i rest = _mm256_sub_epi16(k.full, a);
  const __m256i even = mix_wide_lanes(t_even, _mm256_and_si256(below, k.even_bytes), a, rest, k);
  const __m256i odd = mix_wide_lanes(t_odd, _mm256_srli_epi16(below, 8), a, rest, k);
  return _mm256_or_si256(_mm256_or_si256(even, _mm256_slli_epi16(odd, 8)), k.opaque);
}

ZEV_TARGET_AVX2 std::size_t composite_eights(const Rgba* top, const Rgba* under, Rgba* to,
                                             std::size_t count, const DirtTable& table) {
  const WideLanes lanes = wide_lanes_for(table.intensity);
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i below = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(under + i));
    if (!_mm256_testc_si256(below, lanes.opaque)) {  // not every alpha bit set
      composite_pixels(top + i, under + i, to + i, 8, table.entries);
      continue;
    }
    const __m256i above = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i),
                        mix_eight_over_opaque(above, below, lanes));
  }
  return i;
}
#endif

}  // namespace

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

// Dispatched by vector width as wear_alpha (alpha_wear.cpp) is: eight pixels at a time,
// then four, then one. The twins stay apart on purpose, as each passes its own tables.
Raster composite_over(const Raster& image, const Raster& layer, const DirtTable& table,
                      [[maybe_unused]] VectorWidth width) {
  assert(image.width() == layer.width() && image.height() == layer.height());
  assert(vector_width_supported(width));
  Raster out = Raster::for_overwrite(image.width(), image.height());
  const Rgba* top = layer.pixels().data();
  const Rgba* under = image.pixels().data();
  Rgba* to = out.pixels().data();
  const std::size_t count = out.pixels().size();
  std::size_t done = 0;
#if defined(ZEV_CAN_COMPILE_AVX2)
  if (width == VectorWidth::eight_pixels) {
    done = composite_eights(top, under, to, count, table);
  }
#endif
#if defined(__SSE2__)
  if (width != VectorWidth::one_pixel) {
    done += composite_fours(top + done, under + done, to + done, count - done, table);
  }
#endif
  composite_pixels(top + done, under + done, to + done, count - done, table.entries);
  return out;
}

}  // namespace zev::render
