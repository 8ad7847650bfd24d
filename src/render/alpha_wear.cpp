#include "render/alpha_wear.h"

#include <algorithm>
#include <cassert>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(ZEV_EIGHT_PIXEL_LANES)
#include <immintrin.h>
#endif

namespace zev::render {
namespace {

using Reductions = std::array<std::uint8_t, 256>;

void wear_pixels(const Rgba* from, const Rgba* wear, Rgba* to, std::size_t count,
                 const Reductions& reductions) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t alpha = from[i].a;
    to[i] = from[i];
    to[i].a = static_cast<std::uint8_t>(alpha - std::min(alpha, reductions[wear[i].a]));
  }
}

#if defined(__SSE2__)
// The reductions in 16-bit lanes. The whole-number share A x I / 100, truncated, is
// (2A x M) >> 16 with M = ceil(I x 2^15 / 100): A x M / 2^15 exceeds A x I / 100 by less
// than 256 / 2^15 < 0.01, too little to reach the next whole number. The table, computed
// in fractions, is one less at a few wear alphas (100 x 0.29 comes out just below 29, and
// no intensity has more than three such alphas); those are found by comparing with the
// table and taken off lane by lane. Unused places hold -1, which no alpha equals.
constexpr std::size_t kMaxOneLess = 3;

struct LaneReductions {
  int multiplier = 0;
  std::array<int, kMaxOneLess> one_less{-1, -1, -1};
};

int lane_multiplier(int intensity) {
  return (intensity * 32768 + 99) / 100;
}

// Nothing when the table departs from the whole numbers in a way the lanes cannot follow.
std::optional<LaneReductions> lane_reductions(const WearReductions& reductions) {
  LaneReductions lanes;
  lanes.multiplier = lane_multiplier(reductions.intensity);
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

// Four pixels at a time: the reduction goes into the alpha byte of each 32-bit lane
// (whose upper 16 bits stay 0 throughout) and is taken off by a saturating byte
// subtraction, which leaves the colours as they are.
std::size_t wear_fours(const Rgba* from, const Rgba* wear, Rgba* to, std::size_t count,
                       const LaneReductions& lanes) {
  const __m128i multiplier = _mm_set1_epi32(lanes.multiplier);
  const __m128i one_less_0 = _mm_set1_epi32(lanes.one_less[0]);
  const __m128i one_less_1 = _mm_set1_epi32(lanes.one_less[1]);
  const __m128i one_less_2 = _mm_set1_epi32(lanes.one_less[2]);
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i alpha =
        _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(wear + i)), 24);
    __m128i reduction = _mm_mulhi_epu16(_mm_add_epi32(alpha, alpha), multiplier);
    reduction = _mm_add_epi32(reduction, _mm_cmpeq_epi32(alpha, one_less_0));
    reduction = _mm_add_epi32(reduction, _mm_cmpeq_epi32(alpha, one_less_1));
    reduction = _mm_add_epi32(reduction, _mm_cmpeq_epi32(alpha, one_less_2));
    const __m128i image = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                     _mm_subs_epu8(image, _mm_slli_epi32(reduction, 24)));
  }
  return i;
}
#endif

#if defined(ZEV_EIGHT_PIXEL_LANES)
// The same steps as wear_fours, on eight pixels.
ZEV_TARGET_AVX2 std::size_t wear_eights(const Rgba* from, const Rgba* wear, Rgba* to,
                                        std::size_t count, const LaneReductions& lanes) {
  const __m256i multiplier = _mm256_set1_epi32(lanes.multiplier);
  const __m256i one_less_0 = _mm256_set1_epi32(lanes.one_less[0]);
  const __m256i one_less_1 = _mm256_set1_epi32(lanes.one_less[1]);
  const __m256i one_less_2 = _mm256_set1_epi32(lanes.one_less[2]);
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i alpha =
        _mm256_srli_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(wear + i)), 24);
    __m256i reduction = _mm256_mulhi_epu16(_mm256_add_epi32(alpha, alpha), multiplier);
    reduction = _mm256_add_epi32(reduction, _mm256_cmpeq_epi32(alpha, one_less_0));
    reduction = _mm256_add_epi32(reduction, _mm256_cmpeq_epi32(alpha, one_less_1));
    reduction = _mm256_add_epi32(reduction, _mm256_cmpeq_epi32(alpha, one_less_2));
    const __m256i image = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i),
                        _mm256_subs_epu8(image, _mm256_slli_epi32(reduction, 24)));
  }
  return i;
}
#endif

}  // namespace

WearReductions wear_reductions(int intensity) {
  assert(intensity >= 0 && intensity <= 100);
  const double share = intensity / 100.0;
  WearReductions reductions{intensity, {}};
  for (int alpha = 0; alpha < 256; ++alpha) {
    reductions.by_alpha[static_cast<std::size_t>(alpha)] = static_cast<std::uint8_t>(alpha * share);
  }
  return reductions;
}

Raster wear_alpha(const Raster& image, const Raster& wear, const WearReductions& reductions,
                  [[maybe_unused]] LaneWidth width) {
  assert(image.width() == wear.width() && image.height() == wear.height());
  assert(lane_width_supported(width));
  Raster out = Raster::for_overwrite(image.width(), image.height());
  const Rgba* from = image.pixels().data();
  const Rgba* from_wear = wear.pixels().data();
  Rgba* to = out.pixels().data();
  const std::size_t count = out.pixels().size();
  std::size_t done = 0;
#if defined(__SSE2__)
  const std::optional<LaneReductions> lanes = lane_reductions(reductions);
#if defined(ZEV_EIGHT_PIXEL_LANES)
  if (lanes && width == LaneWidth::eight_pixels) {
    done = wear_eights(from, from_wear, to, count, *lanes);
  }
#endif
  if (lanes && width != LaneWidth::one_pixel) {
    done += wear_fours(from + done, from_wear + done, to + done, count - done, *lanes);
  }
#endif
  wear_pixels(from + done, from_wear + done, to + done, count - done, reductions.by_alpha);
  return out;
}

}  // namespace zev::render
