#include "render/composite.h"

#include <cassert>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zev::render {
namespace {

// Rgba is four bytes, so a row maps as one run of channel values.
void map_channels(const Rgba* from, Rgba* to, std::size_t count, const ChannelTable& table) {
  static_assert(sizeof(Rgba) == 4);
  const auto* in = reinterpret_cast<const std::uint8_t*>(from);
  auto* mapped = reinterpret_cast<std::uint8_t*>(to);
  for (std::size_t i = 0; i < 4 * count; ++i) {
    mapped[i] = table[in[i]];
  }
}

std::uint8_t divide_rounded(std::uint32_t numerator, std::uint32_t denominator) {
  return static_cast<std::uint8_t>((2 * numerator + denominator) / (2 * denominator));
}

// (t a + d (255 - a)) / 255, rounded; never exactly half-way, since 255 is odd.
std::uint8_t mix_over_opaque(std::uint32_t t, std::uint32_t d, std::uint32_t a) {
  return static_cast<std::uint8_t>((t * a + d * (255 - a) + 127) / 255);
}

#if defined(__SSE2__)
// Four layer pixels over four opaque image pixels, in 16-bit lanes: the products and
// their sum stay below 255 x 255 + 256, and (y + (y >> 8)) >> 8 with y = x + 128 is
// exactly (x + 127) / 255 over that range, as in mix_over_opaque.
void mix_four_over_opaque(const Rgba* layer, const Rgba* image, Rgba* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(255);
  const __m128i half = _mm_set1_epi16(128);
  const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(layer));
  const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(image));
  const auto mix = [&](__m128i t, __m128i d) {
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(t, 0xFF), 0xFF);
    const __m128i x =
        _mm_add_epi16(_mm_mullo_epi16(t, a), _mm_mullo_epi16(d, _mm_sub_epi16(full, a)));
    const __m128i y = _mm_add_epi16(x, half);
    return _mm_srli_epi16(_mm_add_epi16(y, _mm_srli_epi16(y, 8)), 8);
  };
  const __m128i low = mix(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(under, zero));
  const __m128i high = mix(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(under, zero));
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_or_si128(_mm_packus_epi16(low, high), opaque));
}

bool four_opaque(const Rgba* image) {
  const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(image));
  const int full_bytes = _mm_movemask_epi8(_mm_cmpeq_epi8(pixels, _mm_set1_epi8(-1)));
  return (full_bytes & 0x8888) == 0x8888;  // the alpha bytes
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

// Each row of the layer is first mapped through the table into a buffer, and then laid
// over the image's row, four pixels at a time where those are opaque.
Raster composite_over(const Raster& image, const Raster& layer, const ChannelTable& table) {
  assert(image.width() == layer.width() && image.height() == layer.height());
  const auto width = static_cast<std::size_t>(image.width());
  Raster out(image.width(), image.height());
  std::vector<Rgba> mapped_row(width);
  for (int y = 0; y < image.height(); ++y) {
    map_channels(layer.row(y).data(), mapped_row.data(), width, table);
    const Rgba* top = mapped_row.data();
    const Rgba* under = image.row(y).data();
    Rgba* to = out.row(y).data();
    std::size_t x = 0;
#if defined(__SSE2__)
    for (; x + 4 <= width; x += 4) {
      if (four_opaque(under + x)) {
        mix_four_over_opaque(top + x, under + x, to + x);
      } else {
        for (std::size_t k = x; k < x + 4; ++k) {
          to[k] = source_over(top[k], under[k]);
        }
      }
    }
#endif
    for (; x < width; ++x) {
      to[x] = source_over(top[x], under[x]);
    }
  }
  return out;
}

}  // namespace zev::render
