// The weathering stage: dirt (a texture through one intensity table, laid over the image
// by straight-alpha source-over), then wear (the image's alpha lowered by a share of the
// wear texture's alpha). Textures here are 256 x 256 or uniform, so the results do not
// depend on how the scaler interpolates.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "base/error.h"
#include "render/weathering.h"
#include "support/fake_pictures.h"
#include "support/pixel_checks.h"

namespace zev::test {
namespace {

using render::DesignSettings;
using render::Raster;
using render::Rgba;

constexpr int kSize = 256;

class Weathering : public ::testing::Test {
 protected:
  void use_dirt(Raster texture, int intensity, const std::string& path = "dirt.png") {
    pictures.add(path, std::move(texture));
    design.apply_dirt_effect.set(true);
    design.texture_image_path = path;
    design.dirt_intensity.set(intensity);
  }
  void use_wear(Raster texture, int intensity, const std::string& path = "wear.png") {
    pictures.add(path, std::move(texture));
    design.apply_wear_effect_var.set(true);
    design.wear_texture_path = path;
    design.wear_intensity.set(intensity);
  }
  Raster weather(Raster base) const {
    return render::run_weathering_stage({design, pictures}, std::move(base));
  }

  DesignSettings design;
  FakePictures pictures;
};

// Varied colours and alphas, including colour stored under alpha 0.
Raster varied_image() {
  Raster img(kSize, kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      img.at(x, y) = Rgba{byte(x), byte(y), byte(x ^ y), byte((x * 7 + y) % 4 == 0 ? 0 : x)};
    }
  }
  return img;
}

TEST_F(Weathering, BothOffReturnsTheBaseImageAndReadsNoFile) {
  // Textures that would fail if read, and intensities that would change every pixel.
  pictures.add_broken("dirt.png");
  pictures.add_broken("wear.png");
  design.texture_image_path = "dirt.png";
  design.wear_texture_path = "wear.png";
  design.dirt_intensity.set(100);
  design.wear_intensity.set(100);
  EXPECT_EQ(weather(varied_image()), varied_image());
  EXPECT_EQ(pictures.reads(), 0);
}

// A white opaque texture at intensity I enters as the grey v = round(255 x I / 100) in all
// four channels; over opaque white the colour is (v x v + 255 x (255 - v)) / 255:
// I = 10: v = 26 (or 25 for the other half-way rounding) gives 231.65 (232.45) -> 232;
// I = 50: v = 128 (or 127) gives 191.25 either way -> 191; I = 0 and I = 100 stay white.
TEST_F(Weathering, WhiteDirtOverWhiteTurnsGreyByIntensity) {
  const struct {
    int intensity;
    int grey;
  } cases[] = {{0, 255}, {10, 232}, {50, 191}, {100, 255}};
  for (const auto& c : cases) {
    use_dirt(uniform(kSize, kSize, kWhite), c.intensity);
    EXPECT_TRUE(every_pixel_is(weather(uniform(kSize, kSize, kWhite)), kSize, kSize,
                               Rgba{byte(c.grey), byte(c.grey), byte(c.grey), 255}))
        << "intensity " << c.intensity;
  }
}

// At intensity 100 the table maps every value to itself, so the texture is the layer.
// Expected values by hand, alphas as fractions of 255:
//  - a = 128/255 over b = 128/255: out alpha = (128 x 255 + 128 x 127) / 255 = 191.75 -> 192;
//    red = 255 x 32640 / 48896 = 170.2 -> 170; blue = 255 x 16256 / 48896 = 84.8 -> 85.
//  - a = 192 over b = 64: weights 48960 and 64 x 63 = 4032, sum 52992: red = 255 x 4032 /
//    52992 = 19.4 -> 19, green = 255 x 48960 / 52992 = 235.6 -> 236, alpha 207.8 -> 208.
//  - a = 51 (one fifth) over opaque black: colour t / 5, alpha 255.
TEST_F(Weathering, DirtLayerIsLaidOverBySourceOver) {
  const struct {
    Rgba layer, image, expected;
  } cases[] = {
      {{255, 0, 0, 128}, {0, 0, 255, 128}, {170, 0, 85, 192}},
      {{0, 255, 0, 192}, {255, 0, 0, 64}, {19, 236, 0, 208}},
      {{100, 150, 200, 51}, {0, 0, 0, 255}, {20, 30, 40, 255}},
      {{200, 100, 0, 255}, {50, 60, 70, 77}, {200, 100, 0, 255}},  // opaque layer replaces
      {{255, 255, 255, 102}, {9, 8, 7, 0}, {255, 255, 255, 102}},  // over nothing: the layer
      {{10, 20, 30, 0}, {1, 2, 3, 4}, {1, 2, 3, 4}},               // clear layer: untouched
      {{10, 20, 30, 0}, {1, 2, 3, 0}, {1, 2, 3, 0}},
  };
  for (const auto& c : cases) {
    use_dirt(uniform(kSize, kSize, c.layer), 100);
    EXPECT_TRUE(every_pixel_is(weather(uniform(kSize, kSize, c.image)), kSize, kSize, c.expected))
        << c.layer << " over " << c.image;
  }
}

// Over varied pixels, opaque and not, side by side: every channel of the result is a
// whole number nearest to the source-over formula evaluated in fractions, applied to the
// layer p x k rounded; where the layer's alpha is 0 the image pixel is kept exactly.
TEST_F(Weathering, EveryDirtPixelIsTheNearestWholeNumberToSourceOver) {
  Raster texture(kSize, kSize);
  Raster image(kSize, kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const int layer_alpha = x % 5 == 0 ? 0 : (x % 5 == 1 ? 255 : (x * 3 + y) % 256);
      texture.at(x, y) = Rgba{byte(x), byte(255 - y), byte(x * y), byte(layer_alpha)};
      const int image_alpha = y % 2 == 0 ? 255 : (x % 7 == 0 ? 0 : (x * 7 + y) % 256);
      image.at(x, y) = Rgba{byte(y), byte(x), byte(x + y), byte(image_alpha)};
    }
  }
  for (const int intensity : {100, 37}) {
    use_dirt(texture, intensity);
    const Raster result = weather(image);
    const double k = intensity / 100.0;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const Rgba t = texture.at(x, y);
        const Rgba d = image.at(x, y);
        const Rgba got = result.at(x, y);
        const auto layer = [&](int channel) {
          return static_cast<double>(std::lround(channel * k));
        };
        const double a = layer(t.a) / 255.0;
        const double b = d.a / 255.0;
        const double alpha = a + b * (1 - a);
        const auto colour = [&](int tc, int dc) {
          return (layer(tc) * a + dc * b * (1 - a)) / alpha;
        };
        const bool ok = a == 0 ? got == d
                               : std::abs(got.r - colour(t.r, d.r)) <= 0.5 + 1e-9 &&
                                     std::abs(got.g - colour(t.g, d.g)) <= 0.5 + 1e-9 &&
                                     std::abs(got.b - colour(t.b, d.b)) <= 0.5 + 1e-9 &&
                                     std::abs(got.a - alpha * 255) <= 0.5 + 1e-9;
        ASSERT_TRUE(ok) << "intensity " << intensity << " at (" << x << ", " << y << "): " << t
                        << " over " << d << " gave " << got;
      }
    }
  }
}

TEST_F(Weathering, DirtAtIntensityZeroLeavesEveryPixelAsItWas) {
  use_dirt(varied_image(), 0);
  EXPECT_EQ(weather(varied_image()), varied_image());
}

// With a transparent background, a clear image pixel under dirt becomes the layer pixel:
// (200, 103, 99, 254) at intensity 30 enters as (60, 31, 30, 76): 30.9 and 29.7 are rounded,
// not truncated. Where the texture is clear, the colour stored under alpha 0 survives.
TEST_F(Weathering, DirtShowsOnATransparentBackground) {
  use_dirt(split(kSize, kSize, Rgba{200, 103, 99, 0}, Rgba{200, 103, 99, 254}), 30);
  const Rgba stored_under_clear{10, 20, 30, 0};
  EXPECT_TRUE(every_pixel(weather(uniform(kSize, kSize, stored_under_clear)), kSize, kSize,
                          [&](int x, int) {
                            return x < kSize / 2 ? stored_under_clear : Rgba{60, 31, 30, 76};
                          }));
}

// A 512 x 128 texture covers the whole image once stretched to 256 x 256.
TEST_F(Weathering, TexturesOfOtherProportionsAreStretchedToTheImage) {
  use_dirt(uniform(512, 128, kBlack), 100);
  EXPECT_TRUE(every_pixel_is(weather(uniform(kSize, kSize, kWhite)), kSize, kSize, kBlack));

  design.apply_dirt_effect.set(false);
  use_wear(uniform(512, 128, Rgba{0, 0, 0, 255}), 100);
  EXPECT_TRUE(
      every_pixel_is(weather(uniform(kSize, kSize, kRed)), kSize, kSize, Rgba{255, 0, 0, 0}));
}

// The reduction is trunc(A x (I / 100)) with I / 100 computed first. In whole numbers that
// is A x I / 100 except for the twelve pairs where the product of fractions comes out just
// below a whole number and truncation takes the number below.
int expected_reduction(int wear_alpha, int intensity) {
  const struct {
    int wear_alpha, intensity;
  } one_less[] = {{100, 29}, {100, 57}, {100, 58}, {200, 29}, {200, 57}, {200, 58},
                  {50, 58},  {180, 35}, {180, 70}, {90, 70},  {170, 70}, {150, 82}};
  int reduction = wear_alpha * intensity / 100;
  for (const auto& pair : one_less) {
    if (pair.wear_alpha == wear_alpha && pair.intensity == intensity) {
      --reduction;
    }
  }
  return reduction;
}

// Column x of the wear texture has alpha x, so one render covers every wear alpha.
TEST_F(Weathering, WearReducesAlphaByTheTruncatedShareForEveryAlphaAndIntensity) {
  Raster ramp(kSize, kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      ramp.at(x, y) = Rgba{77, 88, 99, byte(x)};  // wear colours are not used
    }
  }
  const Rgba opaque{10, 20, 30, 255};
  for (int intensity = 0; intensity <= 100; ++intensity) {
    use_wear(ramp, intensity);
    ASSERT_TRUE(every_pixel(weather(uniform(kSize, kSize, opaque)), kSize, kSize,
                            [&](int x, int) {
                              return Rgba{10, 20, 30, byte(255 - expected_reduction(x, intensity))};
                            }))
        << "intensity " << intensity;
  }
}

TEST_F(Weathering, WearReductionsAtTheNamedPoints) {
  const struct {
    int wear_alpha, intensity, alpha_after;
  } cases[] = {
      {100, 29, 227}, {100, 30, 225}, {255, 29, 182}, {255, 50, 128},
      {255, 100, 0},  {180, 35, 193}, {150, 82, 133}, {0, 100, 255},
  };
  for (const auto& c : cases) {
    use_wear(uniform(kSize, kSize, Rgba{1, 2, 3, byte(c.wear_alpha)}), c.intensity);
    EXPECT_TRUE(every_pixel_is(weather(uniform(kSize, kSize, kBlue)), kSize, kSize,
                               Rgba{0, 0, 255, byte(c.alpha_after)}))
        << "wear alpha " << c.wear_alpha << " at intensity " << c.intensity;
  }
}

// Alpha never goes below 0, and the colour stays stored under alpha 0.
TEST_F(Weathering, WearStopsAtZeroAndKeepsColours) {
  use_wear(uniform(kSize, kSize, kBlack), 50);  // reduction 127
  const struct {
    Rgba image, expected;
  } cases[] = {
      {{1, 2, 3, 100}, {1, 2, 3, 0}},
      {{4, 5, 6, 127}, {4, 5, 6, 0}},
      {{7, 8, 9, 128}, {7, 8, 9, 1}},
      {{9, 9, 9, 0}, {9, 9, 9, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(every_pixel_is(weather(uniform(kSize, kSize, c.image)), kSize, kSize, c.expected))
        << "image " << c.image;
  }
}

// Dirt first makes white black and opaque; wear then takes 127 off: (0, 0, 0, 128).
// Wear first would leave white at alpha 128 and opaque black dirt over it.
TEST_F(Weathering, DirtComesBeforeWear) {
  use_dirt(uniform(kSize, kSize, kBlack), 100);
  use_wear(uniform(kSize, kSize, kBlack), 50);
  EXPECT_TRUE(
      every_pixel_is(weather(uniform(kSize, kSize, kWhite)), kSize, kSize, Rgba{0, 0, 0, 128}));
}

// A path that does not count skips its effect silently, without reading; the other
// effect still runs.
TEST_F(Weathering, TexturePathsThatDoNotCountSkipTheirEffect) {
  const Rgba wear_texture{0, 0, 0, 200};  // at intensity 50: alpha 255 - 100
  const struct {
    const char* name;
    bool dirt_on, wear_on;
    std::string dirt_path, wear_path;
    Rgba expected;
    int reads;
  } cases[] = {
      {"dirt path unset", true, false, "", "wear.png", kWhite, 0},
      {"dirt file missing", true, false, "gone.png", "wear.png", kWhite, 0},
      {"wear path unset", false, true, "dirt.png", "", kWhite, 0},
      {"wear file missing", false, true, "dirt.png", "gone.png", kWhite, 0},
      {"dirt file missing, wear runs", true, true, "gone.png", "wear.png", {255, 255, 255, 155}, 1},
  };
  for (const auto& c : cases) {
    FakePictures source;
    source.add("dirt.png", uniform(kSize, kSize, kBlack));
    source.add("wear.png", uniform(kSize, kSize, wear_texture));
    DesignSettings settings;
    settings.apply_dirt_effect.set(c.dirt_on);
    settings.apply_wear_effect_var.set(c.wear_on);
    settings.dirt_intensity.set(100);
    settings.wear_intensity.set(50);
    settings.texture_image_path = c.dirt_path;
    settings.wear_texture_path = c.wear_path;
    EXPECT_TRUE(every_pixel_is(
        render::run_weathering_stage({settings, source}, uniform(kSize, kSize, kWhite)), kSize,
        kSize, c.expected))
        << c.name;
    EXPECT_EQ(source.reads(), c.reads) << c.name;
  }
}

// A texture that exists but cannot be decoded fails the render with a message that names
// it; a failing dirt texture stops the stage before the wear texture is read.
TEST_F(Weathering, UndecodableTextureFailsNamingTheFile) {
  const struct {
    bool dirt_broken;
    const char* named;
  } cases[] = {{true, "dirt-broken.png"}, {false, "wear-broken.png"}};
  for (const auto& c : cases) {
    FakePictures source;
    source.add("dirt.png", uniform(kSize, kSize, kBlack));
    source.add("wear.png", uniform(kSize, kSize, kBlack));
    source.add_broken(c.named);
    DesignSettings settings;
    settings.apply_dirt_effect.set(true);
    settings.apply_wear_effect_var.set(true);
    settings.texture_image_path = c.dirt_broken ? "dirt-broken.png" : "dirt.png";
    settings.wear_texture_path = c.dirt_broken ? "wear.png" : "wear-broken.png";
    try {
      render::run_weathering_stage({settings, source}, uniform(kSize, kSize, kWhite));
      ADD_FAILURE() << "no error for " << c.named;
    } catch (const Error& error) {
      EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
    }
    EXPECT_EQ(source.reads(), c.dirt_broken ? 1 : 2) << c.named;
  }
}

// The entry for p is p x k rounded, k = I / 100 as a fraction; only where p x I / 100 is
// exactly half-way may it go to either neighbour.
TEST(WeatheringTables, EveryDirtEntryIsTheNearestWholeNumber) {
  for (int intensity = 0; intensity <= 100; ++intensity) {
    const render::ChannelTable table = render::dirt_table(intensity);
    const double k = intensity / 100.0;
    for (int p = 0; p < 256; ++p) {
      const int got = table[static_cast<std::size_t>(p)];
      const bool half_way = p * intensity % 100 == 50;
      const bool ok = half_way ? got == p * intensity / 100 || got == p * intensity / 100 + 1
                               : got == std::lround(p * k);
      ASSERT_TRUE(ok) << "p " << p << " at intensity " << intensity << ": " << got;
    }
  }
}

// Over an opaque image the layer pixel (t, a) at intensity 100 is laid over d as
// (t a + d (255 - a)) / 255, the nearest whole number: checked for every t, a and d, with
// rows of partly transparent image pixels in between.
TEST(DirtComposite, EveryLayerValueOverEveryOpaqueImageValue) {
  constexpr int kWidth = 257;  // one more than a full row of t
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
    ASSERT_TRUE(every_pixel(
        out, kWidth, 256,
        [&](int x, int y) {
          const Rgba top = layer.at(x, y);
          const Rgba under = image.at(x, y);
          if (under.a != 255) {
            return render::source_over(top, under);
          }
          return Rgba{mix(top.r, under.r, y), mix(top.g, under.g, y), mix(top.b, under.b, y), 255};
        }))
        << "image colour " << d;
  }
}

// At every intensity each pixel is the table and source_over of its own two pixels,
// over opaque, partly transparent and clear image pixels alike.
TEST(DirtComposite, EveryPixelMapsThroughTheTableAtEveryIntensity) {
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
    const render::ChannelTable table = render::dirt_table(intensity);
    const auto mapped = [&](Rgba p) {
      return Rgba{table[p.r], table[p.g], table[p.b], table[p.a]};
    };
    ASSERT_TRUE(every_pixel(
        render::composite_over(image, layer, table), kWidth, kHeight,
        [&](int x, int y) { return render::source_over(mapped(layer.at(x, y)), image.at(x, y)); }))
        << "at intensity " << intensity;
  }
}

// Every wear alpha A (column) against every image alpha (row), at every intensity: the
// new alpha is the image's minus trunc(A x (I / 100)), never below 0, colours kept.
TEST(WearPass, EveryAlphaIsReducedByTheTruncatedShare) {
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
    const render::ChannelTable reductions = render::wear_reductions(intensity);
    const double share = intensity / 100.0;
    ASSERT_TRUE(every_pixel(render::wear_alpha(image, wear, reductions), kWidth, 256,
                            [&](int x, int y) {
                              const int reduction = static_cast<int>((x % 256) * share);
                              Rgba expected = image.at(x, y);
                              expected.a = byte(y > reduction ? y - reduction : 0);
                              return expected;
                            }))
        << "at intensity " << intensity;
  }
}

// A reduction table that is not the rule's own (one made by hand here) is still followed
// exactly, not a formula for the rule.
TEST(WearPass, AnyReductionTableIsFollowed) {
  render::ChannelTable reductions = render::wear_reductions(40);
  reductions[7] = 200;
  reductions[8] = 0;
  constexpr int kWidth = 21;
  Raster wear(kWidth, 3);
  Raster image(kWidth, 3, Rgba{1, 2, 3, 250});
  for (int x = 0; x < kWidth; ++x) {
    for (int y = 0; y < 3; ++y) {
      wear.at(x, y) = Rgba{0, 0, 0, byte(x)};
    }
  }
  EXPECT_TRUE(every_pixel(render::wear_alpha(image, wear, reductions), kWidth, 3, [&](int x, int) {
    const int reduction = x == 7 ? 200 : x == 8 ? 0 : x * 40 / 100;
    return Rgba{1, 2, 3, byte(250 - reduction)};
  }));
}

}  // namespace
}  // namespace zev::test
