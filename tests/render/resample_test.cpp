// Picture scaling: Lanczos-3 on premultiplied colour, nearest pixel for palette pictures.

#include "render/resample.h"
#include "render/scaled_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/error.h"
#include "render/weight_tables.h"
#include "support/fake_pictures.h"
#include "support/pixel_checks.h"
#include "support/scaling.h"
#include "support/simd_targets.h"

namespace zev::render {
namespace {

using test::kClear;
using test::scale_lanczos;
using test::scale_palette_by_nearest;
using test::where;

Raster noise(int width, int height, int lo, int hi, bool opaque, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> value(lo, hi);
  Raster out(width, height);
  for (Rgba& p : out.pixels()) {
    p = Rgba{static_cast<std::uint8_t>(value(random)), static_cast<std::uint8_t>(value(random)),
             static_cast<std::uint8_t>(value(random)),
             static_cast<std::uint8_t>(opaque ? 255 : value(random))};
  }
  return out;
}

// ---------------------------------------------------------------------------------
// A plain floating-point Lanczos-3, written straight from the rule, to compare with.

double lanczos3(double x) {
  const auto sinc = [](double v) {
    return v == 0.0 ? 1.0 : std::sin(std::numbers::pi * v) / (std::numbers::pi * v);
  };
  return std::fabs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
}

// weights[i][j]: share of source pixel j in output pixel i.
std::vector<std::vector<double>> reference_weights(int in, int out) {
  const double scale = static_cast<double>(in) / out;
  const double stretch = std::max(scale, 1.0);
  std::vector<std::vector<double>> weights(static_cast<std::size_t>(out),
                                           std::vector<double>(static_cast<std::size_t>(in)));
  for (int i = 0; i < out; ++i) {
    auto& row = weights[static_cast<std::size_t>(i)];
    const double centre = (i + 0.5) * scale - 0.5;
    double sum = 0.0;
    for (int j = 0; j < in; ++j) {
      row[static_cast<std::size_t>(j)] = lanczos3((j - centre) / stretch);
      sum += row[static_cast<std::size_t>(j)];
    }
    for (double& w : row) {
      w /= sum;
    }
  }
  return weights;
}

Raster reference_scale(const Raster& src, int width, int height) {
  bool premultiply = false;
  for (const Rgba& p : src.pixels()) {
    premultiply = premultiply || p.a < 255;
  }
  const auto wx = reference_weights(src.width(), width);
  const auto wy = reference_weights(src.height(), height);
  Raster out(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double sum[4] = {0, 0, 0, 0};
      for (int sy = 0; sy < src.height(); ++sy) {
        for (int sx = 0; sx < src.width(); ++sx) {
          const double w = wx[static_cast<std::size_t>(x)][static_cast<std::size_t>(sx)] *
                           wy[static_cast<std::size_t>(y)][static_cast<std::size_t>(sy)];
          const Rgba p = src.at(sx, sy);
          const double a = premultiply ? p.a / 255.0 : 1.0;
          sum[0] += w * p.r * a;
          sum[1] += w * p.g * a;
          sum[2] += w * p.b * a;
          sum[3] += w * p.a;
        }
      }
      // Colour is divided by the same weighted sum that premultiplied it, before that
      // alpha is clamped to 255 for the result.
      const auto alpha = static_cast<std::uint8_t>(std::lround(std::clamp(sum[3], 0.0, 255.0)));
      const auto channel = [&](double c) {
        const double straight = premultiply ? (alpha > 0 ? c * 255.0 / sum[3] : 0.0) : c;
        return static_cast<std::uint8_t>(std::lround(std::clamp(straight, 0.0, 255.0)));
      };
      out.at(x, y) = Rgba{channel(sum[0]), channel(sum[1]), channel(sum[2]), alpha};
    }
  }
  return out;
}

// Every channel of `out` lies within `tolerance` of the reference scale of `src`.
::testing::AssertionResult near_reference(const Raster& src, const Raster& out, int tolerance) {
  const Raster expected = reference_scale(src, out.width(), out.height());
  for (int y = 0; y < out.height(); ++y) {
    for (int x = 0; x < out.width(); ++x) {
      const Rgba got = out.at(x, y);
      const Rgba want = expected.at(x, y);
      const int worst = std::max({std::abs(got.r - want.r), std::abs(got.g - want.g),
                                  std::abs(got.b - want.b), std::abs(got.a - want.a)});
      if (worst > tolerance) {
        return ::testing::AssertionFailure()
               << where(x, y) << ": got " << got << ", expected " << want;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------------

// A picture that already has the target size comes back as it is, colour under
// alpha 0 included.
TEST(ScaleLanczos, SameSizeReturnsThePictureUnchanged) {
  Raster src = noise(7, 5, 0, 255, false, 1);
  src.at(2, 3) = Rgba{200, 10, 30, 0};
  EXPECT_EQ(scale_lanczos(src, 7, 5), src);
  EXPECT_EQ(scale_nearest(src, 7, 5), src);
}

struct SizeCase {
  int src_w, src_h, width, height;
};

std::string name_of(const SizeCase& c) {
  return std::to_string(c.src_w) + "x" + std::to_string(c.src_h) + "_to_" +
         std::to_string(c.width) + "x" + std::to_string(c.height);
}

void PrintTo(const SizeCase& c, std::ostream* out) {
  *out << name_of(c);
}

// Enlargement, reduction, mixed, one axis unchanged, tiny and very wide windows; rows
// across long enough to be padded between the passes (300 x 12 to 130 x 11).
const SizeCase kSizes[] = {
    {3, 5, 17, 11},  {64, 48, 7, 5},  {40, 10, 13, 37}, {40, 30, 40, 13},   {30, 40, 13, 40},
    {2, 2, 3, 3},    {5, 3, 2, 9},    {1, 1, 6, 4},     {97, 3, 1, 1},      {9, 9, 8, 8},
    {16, 16, 31, 5}, {120, 7, 35, 7}, {200, 9, 11, 9},  {300, 12, 130, 11},
};

class ScaleSizes : public ::testing::TestWithParam<SizeCase> {};

// A uniform picture stays exactly that colour, opaque or half transparent: the weights
// of every output pixel sum to one, and the colour survives premultiplication.
TEST_P(ScaleSizes, UniformPictureStaysUniform) {
  const SizeCase c = GetParam();
  for (const Rgba colour :
       {Rgba{37, 150, 220, 255}, Rgba{37, 150, 220, 128}, Rgba{9, 250, 1, 77}}) {
    const Raster out = scale_lanczos(Raster(c.src_w, c.src_h, colour), c.width, c.height);
    ASSERT_EQ(out.width(), c.width);
    ASSERT_EQ(out.height(), c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        ASSERT_EQ(out.at(x, y), colour) << where(x, y);
      }
    }
  }
}

// The fixed-point passes agree with a floating-point evaluation of the same rule to
// within one step: opaque, with alpha, and opaque but for the last row. The values stay
// in the middle of the range so that the negative lobes never push a sum out of
// 0..255, where the final clamp would hide differences.
TEST_P(ScaleSizes, MatchesFloatingPointLanczos) {
  const SizeCase c = GetParam();
  enum Kind { kOpaque, kAlpha, kOpaqueUntilLastRow };
  for (const Kind kind : {kOpaque, kAlpha, kOpaqueUntilLastRow}) {
    Raster src = kind == kAlpha ? noise(c.src_w, c.src_h, 112, 143, false, 7)
                                : noise(c.src_w, c.src_h, 112, 143, true, 7);
    if (kind == kOpaqueUntilLastRow) {
      // Transparency that the scaler meets only after the opaque rows.
      for (Rgba& p : src.row(c.src_h - 1)) {
        p.a = 120;
      }
    }
    const Raster out = scale_lanczos(src, c.width, c.height);
    ASSERT_TRUE(near_reference(src, out, 1)) << "kind " << kind;
  }
}

// A picture symmetric about both axes scales to a symmetric result.
TEST_P(ScaleSizes, SymmetricPictureStaysSymmetric) {
  const SizeCase c = GetParam();
  const Raster seed = noise(c.src_w, c.src_h, 0, 255, false, 3);
  Raster src(c.src_w, c.src_h);
  for (int y = 0; y < c.src_h; ++y) {
    for (int x = 0; x < c.src_w; ++x) {
      src.at(x, y) = seed.at(std::min(x, c.src_w - 1 - x), std::min(y, c.src_h - 1 - y));
    }
  }
  const Raster out = scale_lanczos(src, c.width, c.height);
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      ASSERT_EQ(out.at(x, y), out.at(c.width - 1 - x, y)) << where(x, y) << " left-right";
      ASSERT_EQ(out.at(x, y), out.at(x, c.height - 1 - y)) << where(x, y) << " top-bottom";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScaleSizes, ::testing::ValuesIn(kSizes),
                         [](const auto& info) { return name_of(info.param); });

// An opaque red square on a transparent background whose hidden colour is green:
// green never shows, the edge keeps pure red, transparent results are black, and the
// far background is (0, 0, 0, 0), so once made opaque it shows black, not red.
TEST(ScaleLanczos, TransparentPartsComeOutBlackWithoutBleeding) {
  const int size = 64;
  Raster src(size, size, Rgba{0, 255, 0, 0});
  for (int y = 24; y < 40; ++y) {
    for (int x = 24; x < 40; ++x) {
      src.at(x, y) = test::kRed;
    }
  }
  for (const int target : {20, 50, 150}) {
    Raster out = scale_lanczos(src, target, target);
    const double factor = static_cast<double>(target) / size;
    for (int y = 0; y < target; ++y) {
      for (int x = 0; x < target; ++x) {
        const Rgba p = out.at(x, y);
        ASSERT_EQ(p.g, 0) << where(x, y) << " at size " << target << ": " << p;
        ASSERT_EQ(p.b, 0) << where(x, y) << " at size " << target << ": " << p;
        if (p.a == 0) {
          ASSERT_EQ(p, kClear) << where(x, y) << " at size " << target;
        } else {
          ASSERT_EQ(p.r, 255) << where(x, y) << " at size " << target << ": " << p;
        }
        // Beyond the reach of the kernel (3 pixels of the coarser grid) nothing of the square
        // shows.
        const double reach = 3.0 * std::max(1.0, 1.0 / factor) + 1.0;
        const double sx = (x + 0.5) / factor;
        const double sy = (y + 0.5) / factor;
        if (sx < 24 - reach || sx > 40 + reach || sy < 24 - reach || sy > 40 + reach) {
          ASSERT_EQ(p, kClear) << where(x, y) << " at size " << target;
        }
      }
    }
    for (Rgba& p : out.pixels()) {
      p.a = 255;
    }
    EXPECT_EQ(out.at(0, 0), test::kBlack);
    EXPECT_EQ(out.at(target - 1, target / 2), test::kBlack);
  }
}

// Grey beside transparent magenta: every visible pixel stays grey (red = green = blue),
// so the colour stored under alpha 0 does not tint its neighbours.
TEST(ScaleLanczos, ColourUnderAlphaZeroDoesNotTintNeighbours) {
  const Raster src = test::split(30, 12, Rgba{100, 100, 100, 255}, Rgba{255, 0, 255, 0});
  for (const auto& [width, height] : {std::pair{11, 5}, std::pair{71, 19}, std::pair{30, 3}}) {
    const Raster out = scale_lanczos(src, width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const Rgba p = out.at(x, y);
        ASSERT_TRUE(p.r == p.g && p.g == p.b) << where(x, y) << ": " << p;
        if (p.a >= 128) {
          ASSERT_NEAR(p.r, 100, 1) << where(x, y) << ": " << p;
        }
      }
    }
  }
}

// One transparent pixel far into a picture, past the first many thousand pixels, still
// makes the whole picture scale on premultiplied colour.
TEST(ScaleLanczos, TransparencyFarIntoThePictureIsFound) {
  struct Case {
    int src_w, src_h, width, height;
  };
  for (const Case c : {Case{1, 40000, 1, 400}, Case{300, 300, 290, 30}}) {
    Raster src(c.src_w, c.src_h, Rgba{100, 100, 100, 255});
    src.at(c.src_w - 1, c.src_h - 1) = Rgba{255, 0, 255, 0};
    const Raster out = scale_lanczos(src, c.width, c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const Rgba p = out.at(x, y);
        ASSERT_TRUE(p.r == p.g && p.g == p.b)
            << c.src_w << " x " << c.src_h << ", " << where(x, y) << ": " << p;
      }
    }
  }
}

TEST(ScaleLanczos, TargetOfSizeZeroOrBelowFails) {
  const Raster src(4, 4, test::kWhite);
  const std::tuple<int, int, std::string> cases[] = {
      {0, 10, "0 x 10"}, {10, 0, "10 x 0"}, {0, 0, "0 x 0"}, {-3, 5, "-3 x 5"}};
  for (const auto& [width, height, text] : cases) {
    for (const auto scale : {&scale_lanczos, &scale_nearest}) {
      try {
        scale(src, width, height);
        ADD_FAILURE() << "no error for " << text;
      } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find(text), std::string::npos) << error.what();
      }
    }
  }
  // Also when the picture has that size already.
  EXPECT_THROW(scale_lanczos(Raster(0, 0), 0, 0), Error);
}

// Each row one colour: squeezing the width to 1 pixel keeps every row's colour.
TEST(ScaleLanczos, OnePixelWideTargetKeepsUniformRows) {
  Raster src(30, 20);
  for (int y = 0; y < 20; ++y) {
    for (Rgba& p : src.row(y)) {
      p = Rgba{static_cast<std::uint8_t>(y * 12), 40, static_cast<std::uint8_t>(255 - y), 255};
    }
  }
  const Raster out = scale_lanczos(src, 1, 20);
  for (int y = 0; y < 20; ++y) {
    EXPECT_EQ(out.at(0, y), src.at(0, y)) << "row " << y;
  }
}

TEST(ScaleLanczos, SinglePixelEnlargesToItsColour) {
  for (const Rgba colour : {Rgba{1, 2, 3, 255}, Rgba{200, 100, 50, 60}}) {
    const Raster out = scale_lanczos(Raster(1, 1, colour), 13, 6);
    for (const Rgba& p : out.pixels()) {
      ASSERT_EQ(p, colour);
    }
  }
}

// 2048 alternating black and white pixels shrink to their mean: the stretched kernel
// covers the whole row symmetrically, so black and white weigh the same.
TEST(ScaleLanczos, ExtremeReductionGivesTheMean) {
  Raster src(2048, 1);
  for (int x = 0; x < 2048; ++x) {
    src.at(x, 0) = x % 2 == 0 ? test::kBlack : test::kWhite;
  }
  const Rgba out = scale_lanczos(src, 1, 1).at(0, 0);
  EXPECT_GE(out.r, 127) << out;
  EXPECT_LE(out.r, 128) << out;
  EXPECT_EQ(out.r, out.g);
  EXPECT_EQ(out.r, out.b);
  EXPECT_EQ(out.a, 255);

  const Raster square(2048, 2048, Rgba{90, 180, 45, 200});
  EXPECT_EQ(scale_lanczos(square, 1, 1).at(0, 0), (Rgba{90, 180, 45, 200}));
}

// A palette-like picture keeps exactly its own colours (and transparency) when scaled
// by the nearest pixel, which is what a picture stored with a palette gets.
TEST(ScaleNearest, KeepsOnlyTheSourceColours) {
  const Rgba palette[] = {test::kRed, test::kBlue, Rgba{10, 20, 30, 0}, Rgba{250, 250, 0, 128}};
  Raster src(9, 7);
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 9; ++x) {
      src.at(x, y) = palette[(x / 2 + y) % 4];
    }
  }
  const std::set<std::uint32_t> allowed = [&] {
    std::set<std::uint32_t> s;
    for (const Rgba& p : palette) {
      s.insert(p.r | p.g << 8 | p.b << 16 | static_cast<std::uint32_t>(p.a) << 24);
    }
    return s;
  }();
  for (const auto& [width, height] : {std::pair{31, 5}, std::pair{4, 19}, std::pair{1, 1}}) {
    const Raster out = scale_palette_by_nearest(Picture{src, true}, width, height);
    ASSERT_EQ(out.width(), width);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const Rgba p = out.at(x, y);
        ASSERT_TRUE(
            allowed.count(p.r | p.g << 8 | p.b << 16 | static_cast<std::uint32_t>(p.a) << 24))
            << where(x, y) << ": " << p;
      }
    }
  }
  // Enlarged by a whole factor, every source pixel becomes a block of its own colour.
  const Raster doubled = scale_nearest(src, 18, 14);
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 18; ++x) {
      ASSERT_EQ(doubled.at(x, y), src.at(x / 2, y / 2)) << where(x, y);
    }
  }
}

// Pictures without a palette go through Lanczos: a hard edge gets in-between colours.
TEST(ScalePaletteByNearest, PicturesWithoutPaletteUseLanczos) {
  const Raster src = test::split(8, 8, test::kBlack, test::kWhite);
  const Raster out = scale_palette_by_nearest(Picture{src, false}, 5, 5);
  const Rgba middle = out.at(2, 2);
  EXPECT_GT(middle.r, 0) << middle;
  EXPECT_LT(middle.r, 255) << middle;
}

// Reductions by hundreds to thousands, where a window holds up to tens of thousands of
// taps: the scale finishes and keeps to the floating-point rule within two steps, opaque
// and with alpha. Among them a tall one-pixel column (the long pass is vertical, over
// premultiplied rows held a few hundred thousand at a time) and pictures reduced along
// both axes, with the long pass first either way.
TEST(ScaleLanczos, ExtremeReductionsMatchFloatingPointLanczos) {
  const SizeCase cases[] = {{32768, 1, 1, 1},   {40000, 2, 7, 3},  {3, 33000, 2, 5},
                            {50000, 1, 20, 20}, {1, 300000, 3, 7}, {1200, 900, 7, 9},
                            {1500, 600, 5, 9}};
  for (const SizeCase& c : cases) {
    for (const bool opaque : {true, false}) {
      const Raster src = noise(c.src_w, c.src_h, 112, 143, opaque, 5);
      const Raster out = scale_lanczos(src, c.width, c.height);
      ASSERT_TRUE(near_reference(src, out, 2)) << name_of(c) << (opaque ? " opaque" : " alpha");
    }
  }
}

// A wide picture whose rows are each one colour, reduced only in height by more than the
// rows of premultiplied values held at once for it: every column comes out as the
// single column does (the width is kept, which the horizontal pass leaves exact).
TEST(ScaleLanczos, LongVerticalWindowsOverWideRowsMatchOneColumn) {
  const Raster column = noise(1, 2000, 0, 255, false, 17);
  Raster wide(2048, 2000);
  for (int y = 0; y < 2000; ++y) {
    for (Rgba& p : wide.row(y)) {
      p = column.at(0, y);
    }
  }
  const Raster expected = scale_lanczos(column, 1, 20);
  test::for_each_simd_target([&](const char* target) {
    WeightTables tables;
    const Raster out =
        scale_lanczos_rows(wide, 2048, 20, RowWindow{0, 20}, opacity_of(wide), tables);
    for (int y = 0; y < 20; ++y) {
      for (const int x : {0, 1000, 2047}) {
        ASSERT_EQ(out.at(x, y), expected.at(0, y)) << where(x, y) << ", " << target;
      }
    }
  });
}

Raster transposed(const Raster& src) {
  Raster out(src.height(), src.width());
  for (int y = 0; y < src.height(); ++y) {
    for (int x = 0; x < src.width(); ++x) {
      out.at(y, x) = src.at(x, y);
    }
  }
  return out;
}

// Windows of tens of thousands of taps, which the horizontal pass reads a piece at a time
// over the rows and the vertical pass a row at a time: a long row reduced in width equals
// its transpose reduced in height, byte for byte, on every target. The other axis keeps
// its size, so each pass stands alone; an odd width has a middle window that is its own
// mirror.
TEST(ScaleLanczos, LongWindowsGiveTheSameBytesAlongEitherAxis) {
  const SizeCase cases[] = {{100000, 3, 7, 3}, {90001, 2, 4, 2}};
  for (const SizeCase& c : cases) {
    for (const bool opaque : {true, false}) {
      const Raster src = noise(c.src_w, c.src_h, 0, 255, opaque, 23);
      const Raster across = transposed(src);
      test::for_each_simd_target([&](const char* target) {
        WeightTables tables;
        const Raster along_x = scale_lanczos_rows(src, c.width, c.height, RowWindow{0, c.height},
                                                  opacity_of(src), tables);
        const Raster along_y = scale_lanczos_rows(across, c.height, c.width, RowWindow{0, c.width},
                                                  opacity_of(across), tables);
        ASSERT_EQ(along_x, transposed(along_y))
            << name_of(c) << (opaque ? " opaque, " : " alpha, ") << target;
      });
    }
  }
}

Raster rows_of(const Raster& full, RowWindow rows) {
  Raster out(full.width(), rows.count);
  for (int y = 0; y < rows.count; ++y) {
    for (int x = 0; x < full.width(); ++x) {
      out.at(x, y) = full.at(x, rows.first + y);
    }
  }
  return out;
}

// Any band of rows comes out byte for byte as in the whole scaled picture, whichever
// pass goes first and whether the picture has alpha: tall enlargements (the shape
// picture with its proportions kept), reductions with long windows, bands at both
// edges, in the middle and of one row. Every target gives those same bytes, also with
// the weight tables kept for every band and target before it.
TEST(ScaleLanczosRows, BandsEqualTheWholePictureOnEveryTarget) {
  struct Case {
    SizeCase size;
    std::vector<RowWindow> bands;
  };
  const Case cases[] = {
      {{1, 600, 20, 12000}, {{0, 256}, {5872, 256}, {11744, 256}, {6000, 1}}},
      {{3, 40, 110, 4400}, {{0, 1}, {2072, 256}, {4399, 1}}},
      {{64, 48, 7, 5}, {{0, 5}, {1, 3}, {4, 1}}},
      {{37, 5000, 9, 260}, {{0, 3}, {2, 256}, {129, 1}}},
      {{500, 300, 86, 260}, {{2, 256}, {100, 7}}},
      {{1, 300000, 3, 9}, {{0, 1}, {2, 5}, {8, 1}}},
      {{1500, 600, 5, 9}, {{0, 2}, {4, 5}}},
      {{19, 23, 19, 23}, {{3, 11}}},  // the same size: rows of the picture itself
      // Windows too long to hold all at once, over several rows.
      {{200000, 8, 40, 8}, {{0, 8}, {3, 2}}},
  };
  WeightTables tables;
  for (const Case& c : cases) {
    const auto [src_w, src_h, width, height] = c.size;
    for (const bool opaque : {true, false}) {
      const Raster src = noise(src_w, src_h, 0, 255, opaque, 11);
      const Raster full = scale_lanczos(src, width, height);
      for (const RowWindow band : c.bands) {
        test::for_each_simd_target([&](const char* target) {
          ASSERT_EQ(
              scale_lanczos_rows(src, c.size.width, c.size.height, band, opacity_of(src), tables),
              rows_of(full, band))
              << name_of(c.size) << (opaque ? " opaque" : " alpha") << ", rows " << band.first
              << " + " << band.count << ", " << target;
        });
      }
    }
  }
}

// A picture of no decoder whose every alpha is 255 is found opaque and scales to the bytes
// of one marked opaque, whichever pass goes first and for any band of rows.
TEST(ScaleLanczosRows, OpaquePictureOfAnyOriginGivesTheOpaqueBytes) {
  const SizeCase sizes[] = {
      {1200, 700, 256, 256}, {500, 1400, 86, 260}, {37, 5000, 9, 260}, {64, 48, 70, 90}};
  for (const SizeCase& c : sizes) {
    const Raster src = noise(c.src_w, c.src_h, 0, 255, true, 17);
    for (const RowWindow rows : {RowWindow{0, c.height}, RowWindow{c.height / 3, 2}}) {
      WeightTables tables;
      EXPECT_EQ(scale_lanczos_rows(src, c.width, c.height, rows, Opacity::opaque, tables),
                rows_of(scale_lanczos(src, c.width, c.height), rows))
          << name_of(c) << ", rows " << rows.first << " + " << rows.count;
    }
  }
}

// Every target gives the plain loops' bytes for the whole picture too, also where a
// window is narrower than a group of taps and where the rows end in leftovers, and with
// weight tables kept while another target ran: each target lays them out its own way.
TEST_P(ScaleSizes, EveryTargetGivesThePlainBytes) {
  const SizeCase c = GetParam();
  WeightTables tables;
  for (const bool opaque : {true, false}) {
    const Raster src = noise(c.src_w, c.src_h, 0, 255, opaque, 13);
    const RowWindow all{0, c.height};
    const Raster one = test::on_plain_target(
        [&] { return scale_lanczos_rows(src, c.width, c.height, all, opacity_of(src), tables); });
    test::for_each_simd_target([&](const char* target) {
      ASSERT_EQ(scale_lanczos_rows(src, c.width, c.height, all, opacity_of(src), tables), one)
          << (opaque ? "opaque, " : "alpha, ") << target;
    });
  }
}

}  // namespace
}  // namespace zev::render
