#include "render/alpha_wear.h"

#include <algorithm>
#include <cassert>
#include <optional>

#include "render/q15_share.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(ZEV_CAN_COMPILE_AVX2)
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
// (2A x M) >> 16 with M = q15_share(I), which is too close to I / 100 to reach the next
// whole number. The table, computed in fractions, is one less at a few wear alphas
// (100 x 0.29 comes out just below 29, and no intensity has more than three such
// alphas); those are found by comparing with the table and taken off lane by lane. Unused places
// hold -1, which no alpha equals.
constexpr std::size_t kMaxOneLess = 3;

struct LaneReductions {
  int multiplier = 0;
  std::array<int, kMaxOneLess> one_less{-1, -1, -1};
};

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

// The vector pass works on one pixel per 32-bit lane: the reduction goes into the alpha
// byte of each lane (whose upper 16 bits stay 0 throughout) and is taken off by a
// saturating byte subtraction, which leaves the colours as they are. It is written
// once, as WEAR_STEPS below, over the few operations that FourPixels (SSE2) and
// EightPixels (AVX2) give; a macro rather than a template, because GCC inlines the
// AVX2 operations only into a function compiled for AVX2 itself.
struct FourPixels {
  using Vector = __m128i;
  static constexpr std::size_t kPixels = 4;
  static Vector load(const Rgba* p) { return _mm_loadu_si128(reinterpret_cast<const Vector*>(p)); }
  static void store(Rgba* p, Vector v) { _mm_storeu_si128(reinterpret_cast<Vector*>(p), v); }
  static Vector splat(int value) { return _mm_set1_epi32(value); }
  static Vector add(Vector a, Vector b) { return _mm_add_epi32(a, b); }
  static Vector equal(Vector a, Vector b) { return _mm_cmpeq_epi32(a, b); }
  static Vector high_product(Vector a, Vector b) { return _mm_mulhi_epu16(a, b); }
  static Vector alpha_down(Vector v) { return _mm_srli_epi32(v, 24); }
  static Vector alpha_up(Vector v) { return _mm_slli_epi32(v, 24); }
  static Vector subtract_bytes(Vector a, Vector b) { return _mm_subs_epu8(a, b); }
};

#if defined(ZEV_CAN_COMPILE_AVX2)
struct EightPixels {
  using Vector = __m256i;
  static constexpr std::size_t kPixels = 8;
  ZEV_TARGET_AVX2 static Vector load(const Rgba* p) {
    return _mm256_loadu_si256(reinterpret_cast<const Vector*>(p));
  }
  ZEV_TARGET_AVX2 static void store(Rgba* p, Vector v) {
    _mm256_storeu_si256(reinterpret_cast<Vector*>(p), v);
  }
  ZEV_TARGET_AVX2 static Vector splat(int value) { return _mm256_set1_epi32(value); }
  ZEV_TARGET_AVX2 static Vector add(Vector a, Vector b) { return _mm256_add_epi32(a, b); }
  ZEV_TARGET_AVX2 static Vector equal(Vector a, Vector b) { return _mm256_cmpeq_epi32(a, b); }
  ZEV_TARGET_AVX2 static Vector high_product(Vector a, Vector b) {
    return _mm256_mulhi_epu16(a, b);
  }
  ZEV_TARGET_AVX2 static Vector alpha_down(Vector v) { return _mm256_srli_epi32(v, 24); }
  ZEV_TARGET_AVX2 static Vector alpha_up(Vector v) { return _mm256_slli_epi32(v, 24); }
  ZEV_TARGET_AVX2 static Vector subtract_bytes(Vector a, Vector b) {
    return _mm256_subs_epu8(a, b);
  }
};
#endif

// The body of a vector pass over whole groups of Pixels::kPixels pixels; returns how
// many pixels it did.
#define WEAR_STEPS(Pixels)                                                                      \
  using Vector = Pixels::Vector;                                                                \
  const Vector multiplier = Pixels::splat(lanes.multiplier);                                    \
  const Vector one_less_0 = Pixels::splat(lanes.one_less[0]);                                   \
  const Vector one_less_1 = Pixels::splat(lanes.one_less[1]);                                   \
  const Vector one_less_2 = Pixels::splat(lanes.one_less[2]);                                   \
  std::size_t i = 0;                                                                            \
  for (; i + Pixels::kPixels <= count; i += Pixels::kPixels) {                                  \
    const Vector alpha = Pixels::alpha_down(Pixels::load(wear + i));                            \
    Vector reduction = Pixels::high_product(Pixels::add(alpha, alpha), multiplier);             \
    reduction = Pixels::add(reduction, Pixels::equal(alpha, one_less_0));                       \
    reduction = Pixels::add(reduction, Pixels::equal(alpha, one_less_1));                       \
    reduction = Pixels::add(reduction, Pixels::equal(alpha, one_less_2));                       \
    Pixels::store(to + i,                                                                       \
                  Pixels::subtract_bytes(Pixels::load(from + i), Pixels::alpha_up(reduction))); \
  }                                                                                             \
  return i

std::size_t wear_fours(const Rgba* from, const Rgba* wear, Rgba* to, std::size_t count,
                       const LaneReductions& lanes) {
  WEAR_STEPS(FourPixels);
}

#if defined(ZEV_CAN_COMPILE_AVX2)
ZEV_TARGET_AVX2 std::size_t wear_eights(const Rgba* from, const Rgba* wear, Rgba* to,
                                        std::size_t count, const LaneReductions& lanes) {
  WEAR_STEPS(EightPixels);
}
#endif

#undef WEAR_STEPS
#endif  // __SSE2__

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

// Dispatched by vector width as composite_over (composite.cpp) is, its twin on purpose.
Raster wear_alpha(const Raster& image, const Raster& wear, const WearReductions& reductions,
                  [[maybe_unused]] VectorWidth width) {
  assert(image.width() == wear.width() && image.height() == wear.height());
  assert(vector_width_supported(width));
  Raster out = Raster::for_overwrite(image.width(), image.height());
  const Rgba* from = image.pixels().data();
  const Rgba* from_wear = wear.pixels().data();
  Rgba* to = out.pixels().data();
  const std::size_t count = out.pixels().size();
  std::size_t done = 0;
#if defined(__SSE2__)
  const std::optional<LaneReductions> lanes = lane_reductions(reductions);
#if defined(ZEV_CAN_COMPILE_AVX2)
  if (lanes && width == VectorWidth::eight_pixels) {
    done = wear_eights(from, from_wear, to, count, *lanes);
  }
#endif
  if (lanes && width != VectorWidth::one_pixel) {
    done += wear_fours(from + done, from_wear + done, to + done, count - done, *lanes);
  }
#endif
  wear_pixels(from + done, from_wear + done, to + done, count - done, reductions.by_alpha);
  return out;
}

}  // namespace zev::render
