// The weathering passes run several pixels per instruction where the processor can; each
// width must give exactly what the rules give one pixel at a time. Rasters here have odd
// sizes so that every width also finishes a row of leftovers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "render/alpha_wear.h"
#include "render/composite.h"
#include "render/dirt_table.h"
#include "support/fake_pictures.h"
#include "support/pixel_checks.h"
#include "support/simd_targets.h"

namespace zev::test {
namespace {

using render::Raster;
using render::Rgba;

// The entry for p is p x k rounded, k = I / 100 as a fraction; only where p x I / 100 is
// exactly half-way may it go to either neighbour.
TEST(DirtTable, EveryEntryIsTheNearestWholeNumber) {
  for (int intensity = 0; intensity <= 100; ++intensity) {
    const render::DirtTable table = render::dirt_table(intensity);
    ASSERT_EQ(table.intensity, intensity);
    const double k = intensity / 100.0;
    for (int p = 0; p < 256; ++p) {
      const int got = table.entries[static_cast<std::size_t>(p)];
      const bool half_way = p * intensity % 100 == 50;
      const bool ok = half_way ? got == p * intensity / 100 || got == p * intensity / 100 + 1
                               : got == std::lround(p * k);
      ASSERT_TRUE(ok) << "p " << p << " at intensity " << intensity << ": " << got;
    }
  }
}

// Over an opaque image the layer pixel (t, a) at intensity 100 is laid over d as
// (t a + d (255 - a)) / 255, the nearest whole number: checked for every t, a and d, with
// rows of partly transparent image pixels in between that go pixel by pixel.
TEST(CompositeWidths, EveryLayerValueOverEveryOpaqueImageValue) {
  constexpr int kWidth = 257;  // one more than a full row of t: every group shifts by one
  for_each_simd_target([&](const char* target) {
    for (int d = 0; d < 256; d += 1) {
      Raster layer(kWidth, 256);
      Raster image(kWidth, 256);
      for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          const int t = x % 256;
          layer.at(x, y) = Rgba{byte(t), byte(255 - t), byte(d), byte(y)};
          image.at(x, y) = Rgba{byte(d), byte(d), byte(255 - d), byte(y % 16 == 15 ? 254 : 255)};
        }
      }
      const Raster out = render::composite_over(image, layer, render::dirt_table(100));
      const auto mix = [](int t, int under, int a) {
        const double exact = (t * a + under * (255.0 - a)) / 255.0;
        return byte(static_cast<int>(std::lround(exact)));
      };
      ASSERT_TRUE(every_pixel(out, kWidth, 256,
                              [&](int x, int y) {
                                const Rgba top = layer.at(x, y);
                                const Rgba under = image.at(x, y);
                                if (under.a != 255) {
                                  return render::source_over(top, under);
                                }
                                return Rgba{mix(top.r, under.r, y), mix(top.g, under.g, y),
                                            mix(top.b, under.b, y), 255};
                              }))
          << target << ", image colour " << d;
    }
  });
}

// At every intensity each width gives what the table and source_over give pixel by pixel,
// over opaque, partly transparent and clear image pixels alike.
TEST(CompositeWidths, EveryWidthMapsThroughTheTableAtEveryIntensity) {
  constexpr int kWidth = 259;
  constexpr int kHeight = 19;
  Raster layer(kWidth, kHeight);
  Raster image(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      layer.at(x, y) = Rgba{byte(x), byte(x + 85 * y), byte(255 - x), byte(x * 7 + y)};
      const int image_alpha = y % 3 == 0 ? 255 : (x * 5 + y) % 7 == 0 ? 0 : (x * 3 + y) % 256;
      image.at(x, y) = Rgba{byte(y * 13), byte(x ^ y), byte(x * y), byte(image_alpha)};
    }
  }
  for (int intensity = 0; intensity <= 100; ++intensity) {
    const render::DirtTable table = render::dirt_table(intensity);
    const auto mapped = [&](Rgba p) {
      return Rgba{table.entries[p.r], table.entries[p.g], table.entries[p.b], table.entries[p.a]};
    };
    for_each_simd_target([&](const char* target) {
      ASSERT_TRUE(every_pixel(render::composite_over(image, layer, table), kWidth, kHeight,
                              [&](int x, int y) {
                                return render::source_over(mapped(layer.at(x, y)), image.at(x, y));
                              }))
          << target << " at intensity " << intensity;
    });
  }
}

// Every wear alpha A (column) against every image alpha (row), at every intensity: the
// new alpha is the image's minus trunc(A x (I / 100)), never below 0, colours kept.
TEST(WearWidths, EveryWidthReducesByTheTruncatedShare) {
  constexpr int kWidth = 259;
  Raster wear(kWidth, 256);
  Raster image(kWidth, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      wear.at(x, y) = Rgba{byte(y), 99, byte(x), byte(x)};  // colours unused
      image.at(x, y) = Rgba{byte(x * 3), byte(y), byte(x + y), byte(y)};
    }
  }
  for (int intensity = 0; intensity <= 100; ++intensity) {
    const render::WearReductions reductions = render::wear_reductions(intensity);
    const double share = intensity / 100.0;
    for_each_simd_target([&](const char* target) {
      ASSERT_TRUE(every_pixel(render::wear_alpha(image, wear, reductions), kWidth, 256,
                              [&](int x, int y) {
                                const int reduction = static_cast<int>((x % 256) * share);
                                Rgba expected = image.at(x, y);
                                expected.a = byte(y > reduction ? y - reduction : 0);
                                return expected;
                              }))
          << target << " at intensity " << intensity;
    });
  }
}

// A reduction table that is not the rule's own (one made by hand here) is still followed
// exactly: the vector targets fall back to it rather than to their formula.
TEST(WearWidths, AnyReductionTableIsFollowed) {
  render::WearReductions reductions = render::wear_reductions(40);
  reductions.by_alpha[7] = 200;
  reductions.by_alpha[8] = 0;
  constexpr int kWidth = 21;
  Raster wear(kWidth, 3);
  Raster image(kWidth, 3, Rgba{1, 2, 3, 250});
  for (int x = 0; x < kWidth; ++x) {
    for (int y = 0; y < 3; ++y) {
      wear.at(x, y) = Rgba{0, 0, 0, byte(x)};
    }
  }
  for_each_simd_target([&](const char* target) {
    EXPECT_TRUE(every_pixel(render::wear_alpha(image, wear, reductions), kWidth, 3,
                            [&](int x, int) {
                              const int reduction = x == 7 ? 200 : x == 8 ? 0 : x * 40 / 100;
                              return Rgba{1, 2, 3, byte(250 - reduction)};
                            }))
        << target;
  });
}

}  // namespace
}  // namespace zev::test
