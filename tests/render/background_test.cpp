// The base fill and the background picture: colour, transparent, and a picture that
// replaces every pixel, alpha included.

#include <gtest/gtest.h>

#include "base/error.h"
#include "render_helpers.h"
#include "support/pixel_checks.h"

namespace zev::test {
namespace {

using render::DesignSettings;
using render::Raster;
using render::Rgba;

// Everything outside the stripes at x 22..62, 108..148, 194..234 (default width 40).
bool outside_stripes(int x, int columns) {
  const int lefts[] = {22, 108, 194};
  for (int c = 0; c < columns; ++c) {
    if (x >= lefts[c] && x <= lefts[c] + 40)
      return false;
  }
  return true;
}

TEST(Background, TransparentFillLeavesStripesOpaque) {
  DesignSettings design;
  design.use_transparent_bg.set(true);
  design.bg_color = "#123456";  // not read while transparent
  const Raster img = render_design(design, FakePictures{}, 2);
  for (int x = 0; x < 256; ++x) {
    const Rgba p = img.at(x, 100);
    if (outside_stripes(x, 2)) {
      ASSERT_EQ(p, kClear) << "x " << x;
    } else {
      ASSERT_EQ(p.a, 255) << "x " << x;
    }
  }
}

TEST(Background, ColourFill) {
  DesignSettings design;
  design.bg_color = "#10a0Fe";
  EXPECT_EQ(render_design(design, FakePictures{}, 1).at(255, 255), (Rgba{0x10, 0xA0, 0xFE, 255}));
}

// A 256 x 256 picture is used unchanged, so every pixel can be checked: its
// transparency replaces the fill, whatever bg_color and use_transparent_bg say.
Raster patterned_background() {
  Raster picture(256, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      picture.at(x, y) =
          Rgba{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 99,
               static_cast<std::uint8_t>((x + y) % 3 == 0 ? 0 : (x % 2 ? 128 : 255))};
    }
  }
  return picture;
}

TEST(Background, PictureReplacesEveryPixelAlphaIncluded) {
  FakePictures pictures;
  pictures.add("bg.png", patterned_background());
  for (const bool transparent : {false, true}) {
    DesignSettings design;
    design.use_bg_image.set(true);
    design.bg_image_path = "bg.png";
    design.use_transparent_bg.set(transparent);
    design.bg_color = "#00FF00";
    const Raster img = render_design(design, pictures, 1);
    const Raster expected = patterned_background();
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        if (!outside_stripes(x, 1))
          continue;
        ASSERT_EQ(img.at(x, y), expected.at(x, y))
            << "transparent " << transparent << " at (" << x << ", " << y << ")";
      }
    }
  }
}

// A palette picture is scaled by the nearest source pixel: a 2 x 2 palette picture
// becomes four exact quadrants, its palette transparency carried into the image.
TEST(Background, PalettePictureScalesByNearestPixel) {
  Raster quads(2, 2);
  quads.at(0, 0) = Rgba{10, 20, 30, 255};
  quads.at(1, 0) = Rgba{200, 0, 0, 0};
  quads.at(0, 1) = Rgba{0, 200, 0, 255};
  quads.at(1, 1) = Rgba{0, 0, 200, 255};
  FakePictures pictures;
  pictures.add("palette.png", quads, /*indexed=*/true);
  DesignSettings design;
  design.use_bg_image.set(true);
  design.bg_image_path = "palette.png";
  design.stripe_width.set(0);
  design.stripe_height.set(0);  // one pixel at (42, 128)
  const Raster img = render_design(design, pictures, 1);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      if (x == 42 && y == 128)
        continue;
      ASSERT_EQ(img.at(x, y), quads.at(x / 128, y / 128)) << where(x, y);
    }
  }
}

// A picture with any other layout is scaled with Lanczos; a uniform one stays uniform.
TEST(Background, OtherPicturesScaleToTheWholeImage) {
  FakePictures pictures;
  pictures.add("bg.png", uniform(600, 90, Rgba{40, 50, 60, 255}));
  DesignSettings design;
  design.use_bg_image.set(true);
  design.bg_image_path = "bg.png";
  const Raster img = render_design(design, pictures, 1);
  EXPECT_EQ(img.at(0, 0), (Rgba{40, 50, 60, 255}));
  EXPECT_EQ(img.at(255, 255), (Rgba{40, 50, 60, 255}));
  EXPECT_EQ(img.at(128, 200), (Rgba{40, 50, 60, 255}));
}

TEST(Background, PictureIgnoredUnlessBoxTickedAndPathCounts) {
  const Raster plain = render_design(DesignSettings{}, FakePictures{}, 3);
  FakePictures pictures;
  pictures.add("bg.png", uniform(256, 256, kGreen));

  DesignSettings box_clear;
  box_clear.bg_image_path = "bg.png";
  EXPECT_EQ(render_design(box_clear, pictures, 3), plain);

  DesignSettings no_path;
  no_path.use_bg_image.set(true);
  EXPECT_EQ(render_design(no_path, pictures, 3), plain);

  DesignSettings deleted;
  deleted.use_bg_image.set(true);
  deleted.bg_image_path = "deleted.png";
  EXPECT_EQ(render_design(deleted, pictures, 3), plain);
  EXPECT_EQ(pictures.reads(), 0);
}

TEST(Background, UndecodablePictureFailsTheRenderNamingTheFile) {
  FakePictures pictures;
  pictures.add_broken("damaged.png");
  DesignSettings design;
  design.use_bg_image.set(true);
  design.bg_image_path = "damaged.png";
  try {
    render_design(design, pictures, 1);
    FAIL() << "render did not fail";
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find("damaged.png"), std::string::npos) << error.what();
  }
}

TEST(Background, PictureIsReadOncePerRender) {
  FakePictures pictures;
  pictures.add("bg.png", uniform(256, 256, kGreen));
  DesignSettings design;
  design.use_bg_image.set(true);
  design.bg_image_path = "bg.png";
  for (int columns = 1; columns <= 3; ++columns) {
    render_design(design, pictures, columns);
  }
  EXPECT_EQ(pictures.reads(), 3);
}

}  // namespace
}  // namespace zev::test
