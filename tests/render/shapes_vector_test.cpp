// Vector shapes by name: the box each covers around its centre (cut at the image's
// edges), the outline inside that box, the point count read from a star's name, and
// the names that draw nothing or cannot be read.

#include <gtest/gtest.h>

#include <string>

#include "base/error.h"
#include "render/design_settings.h"
#include "render/draw_surface.h"
#include "render/shapes.h"
#include "shapes_helpers.h"
#include "support/fake_pictures.h"

namespace zev::test {
namespace {

using render::DesignSettings;
using render::DrawSurface;
using render::Raster;
using render::Rgba;

constexpr Rgba kFill = kBlue;      // default shape_color "#0000FF"
constexpr Rgba kOutline = kBlack;  // default shape_border_color "#000000"

DesignSettings shape_design(const std::string& name, int size, int border) {
  DesignSettings design;
  design.shape_type.set(name);
  design.shape_size.set(size);
  design.shape_border_size.set(border);
  return design;
}

Raster draw_vector(const DesignSettings& design, int cx) {
  const FakePictures pictures;
  Raster img(256, 256, kWhite);
  DrawSurface draw(img);
  render::draw_shape({design, pictures}, draw, cx, 128);
  return img;
}

// Circle, square, diamond and the 4-point star (whose tips are the diamond's corners)
// all cover the box [c - s, c + s] in x and y, 2s + 1 pixels, cut at the image's edges.
TEST(VectorShape, ExtentsAreTheBoxAroundTheCentre) {
  for (const char* name : {"Circle", "Square", "Diamond", "4-Point Star"}) {
    for (const int size : {10, 35, 43, 55}) {
      for (const int cx : {42, 128, 214}) {
        const Raster img = draw_vector(shape_design(name, size, 2), cx);
        const Box expected{std::max(0, cx - size), 128 - size, std::min(255, cx + size),
                           128 + size};
        EXPECT_EQ(changed_box(img, kWhite), expected) << name << " size " << size << " at x " << cx;
      }
    }
  }
}

// The square's outline is the outer w rows and columns of its box; at size 35 and
// border 2 the rows and columns 93, 94, 162 and 163.
TEST(VectorShape, SquareOutlineIsTheOuterRowsAndColumns) {
  for (const int border : {0, 1, 2, 10}) {
    const Raster img = draw_vector(shape_design("Square", 35, border), 128);
    for (int y = 90; y <= 166; ++y) {
      for (int x = 90; x <= 166; ++x) {
        Rgba expected = kWhite;
        if (x >= 93 && x <= 163 && y >= 93 && y <= 163) {
          const bool edge =
              x < 93 + border || x > 163 - border || y < 93 + border || y > 163 - border;
          expected = edge ? kOutline : kFill;
        }
        ASSERT_EQ(img.at(x, y), expected)
            << "border " << border << " at (" << x << ", " << y << ")";
      }
    }
  }
}

// Down the centre column a star runs from its top tip to the tip straight below (even
// N) or to the notch at R / 2 below the centre (odd N: 145.5, so row 145 at size 35).
TEST(VectorShape, StarNamesGiveTheirPointCount) {
  const struct {
    const char* name;
    int last_row;
  } cases[] = {{"4-Point Star", 163},
               {"5-Point Star", 145},
               {"6-Point Star", 163},
               {"7-Point Star", 145},
               {"8-Point Star", 163}};
  for (const auto& c : cases) {
    const Raster img = draw_vector(shape_design(c.name, 35, 1), 128);
    int first = -1, last = -1;
    for (int y = 0; y < 256; ++y) {
      if (img.at(128, y) == kWhite)
        continue;
      if (first < 0)
        first = y;
      last = y;
    }
    EXPECT_EQ(first, 93) << c.name;
    EXPECT_EQ(last, c.last_row) << c.name;
    EXPECT_EQ(img.at(128, 93), kOutline) << c.name;
    EXPECT_EQ(img.at(128, 128), kFill) << c.name;
  }
}

TEST(VectorShape, BorderSizeZeroPaintsFillOnly) {
  for (const char* name : {"Circle", "Square", "Diamond", "5-Point Star", "8-Point Star"}) {
    const Raster img = draw_vector(shape_design(name, 35, 0), 128);
    for (const Rgba& pixel : img.pixels()) {
      ASSERT_TRUE(pixel == kWhite || pixel == kFill) << name << ": " << pixel;
    }
    EXPECT_EQ(img.at(128, 128), kFill) << name;
  }
}

TEST(VectorShape, ColoursComeFromTheSettingsInEitherCase) {
  DesignSettings design = shape_design("Circle", 35, 3);
  design.shape_color = "#a0b1c2";
  design.shape_border_color = "#0A0b0C";
  const Raster img = draw_vector(design, 128);
  EXPECT_EQ(img.at(128, 128), (Rgba{0xa0, 0xb1, 0xc2, 255}));
  EXPECT_EQ(img.at(93, 128), (Rgba{0x0a, 0x0b, 0x0c, 255}));
}

// Names outside the menu: an unknown one draws nothing; a star name without a decimal
// point count fails, naming the shape.
TEST(VectorShape, NamesOutsideTheMenu) {
  EXPECT_EQ(draw_vector(shape_design("Hexagon", 35, 2), 128), Raster(256, 256, kWhite));
  EXPECT_EQ(draw_vector(shape_design("circle", 35, 2), 128), Raster(256, 256, kWhite));
  for (const char* name : {"Five-Point Star", "Point Star", "5 Point Star", "-Point Star"}) {
    try {
      draw_vector(shape_design(name, 35, 2), 128);
      ADD_FAILURE() << name << " did not fail";
    } catch (const Error& error) {
      EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace zev::test
