// The shape stage (shapes.h), in three parts: which shape a column gets and where it
// falls in the drawing order; the vector shapes by name; the shape picture.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "base/error.h"
#include "render/design_settings.h"
#include "render/draw_surface.h"
#include "render/pipeline.h"
#include "render/raster.h"
#include "render/shapes.h"
#include "render_helpers.h"
#include "support/fake_pictures.h"

namespace zev::test {
namespace {

// The box of pixels that differ from the background, both corners included; all -1 when
// empty.
struct Box {
  int x1 = -1;
  int y1 = -1;
  int x2 = -1;
  int y2 = -1;
  friend bool operator==(const Box&, const Box&) = default;
};

std::ostream& operator<<(std::ostream& out, const Box& box) {
  return out << "[x " << box.x1 << ".." << box.x2 << ", y " << box.y1 << ".." << box.y2 << ']';
}

Box changed_box(const render::Raster& img, render::Rgba background) {
  Box box;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      if (img.at(x, y) == background)
        continue;
      if (box.x1 < 0 || x < box.x1)
        box.x1 = x;
      if (box.x2 < x)
        box.x2 = x;
      if (box.y1 < 0)
        box.y1 = y;
      box.y2 = y;
    }
  }
  return box;
}

namespace selection {

// Which shape a column gets (the picture when it is on and its path counts, else the
// vector shape unless "No Shape"), decided anew for every column, and its place in the
// drawing order stripe 1, shape 1, stripe 2, shape 2, ...

using render::DesignSettings;
using render::DrawSurface;
using render::Raster;
using render::Rgba;

const std::string kPath = "shape.png";
constexpr Rgba kPicture = kGreen;
constexpr Rgba kVector = kBlue;  // default shape_color

enum class PathState { kUnset, kEmpty, kExists, kDeleted };

struct SelectionCase {
  bool enable_image;
  PathState path;
  const char* shape_type;
  Rgba centre;  // what the column's centre shows afterwards
};

class ShapeSelection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(ShapeSelection, PicksPictureVectorOrNothing) {
  const SelectionCase& c = GetParam();
  DesignSettings design;
  design.enable_image.set(c.enable_image);
  design.shape_type.set(c.shape_type);
  FakePictures pictures;
  if (c.path != PathState::kUnset) {
    design.shape_image_path = c.path == PathState::kEmpty ? "" : kPath;
  }
  if (c.path == PathState::kExists || c.path == PathState::kDeleted) {
    pictures.add(kPath, uniform(70, 70, kPicture));  // the target size at shape size 35
  }
  if (c.path == PathState::kDeleted) {
    pictures.remove(kPath);
  }
  for (const int cx : {42, 128, 214}) {
    Raster img(256, 256, kClear);
    DrawSurface draw(img);
    render::run_shape_stage({design, pictures}, img, draw, cx, 128);
    EXPECT_EQ(img.at(cx, 128), c.centre) << "column at x " << cx;
    if (c.centre == kClear) {
      EXPECT_EQ(img, Raster(256, 256, kClear));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rule, ShapeSelection,
    ::testing::Values(SelectionCase{false, PathState::kUnset, "No Shape", kClear},
                      SelectionCase{false, PathState::kExists, "Circle", kVector},
                      SelectionCase{false, PathState::kExists, "No Shape", kClear},
                      SelectionCase{true, PathState::kExists, "No Shape", kPicture},
                      SelectionCase{true, PathState::kExists, "5-Point Star", kPicture},
                      SelectionCase{true, PathState::kExists, "Square", kPicture},
                      SelectionCase{true, PathState::kUnset, "Diamond", kVector},
                      SelectionCase{true, PathState::kEmpty, "Circle", kVector},
                      SelectionCase{true, PathState::kEmpty, "No Shape", kClear},
                      SelectionCase{true, PathState::kDeleted, "8-Point Star", kVector},
                      SelectionCase{true, PathState::kDeleted, "No Shape", kClear}));

// The rule is applied for every column: a picture deleted between two columns gives the
// first the picture and the second the vector shape.
TEST(ShapeSelection, DecidedAnewForEveryColumn) {
  DesignSettings design;
  design.enable_image.set(true);
  design.shape_image_path = kPath;
  design.shape_type.set("Circle");
  FakePictures pictures;
  pictures.add(kPath, uniform(70, 70, kPicture));
  Raster img(256, 256, kClear);
  DrawSurface draw(img);
  render::run_shape_stage({design, pictures}, img, draw, 42, 128);
  pictures.remove(kPath);
  render::run_shape_stage({design, pictures}, img, draw, 128, 128);
  EXPECT_EQ(img.at(42, 128), kPicture);
  EXPECT_EQ(img.at(128, 128), kVector);
}

// Every drawn column carries its shape at its centre, and the picture is read once per
// column: one, two and three times for the three renders of a refresh.
TEST(ShapeStage, EveryColumnOfEveryRender) {
  DesignSettings design;
  design.shape_type.set("Circle");
  const FakePictures none;
  for (int columns = 1; columns <= 3; ++columns) {
    const Raster img = render_design(design, none, columns);
    for (int column = 0; column < 3; ++column) {
      const int cx = 42 + 86 * column;
      EXPECT_EQ(img.at(cx, 128) == kVector, column < columns)
          << columns << " columns, column at x " << cx;
    }
  }

  design.enable_image.set(true);
  design.shape_image_path = kPath;
  FakePictures pictures;
  pictures.add(kPath, uniform(70, 70, kPicture));
  for (int columns = 1; columns <= 3; ++columns) {
    render_design(design, pictures, columns);
  }
  EXPECT_EQ(pictures.reads(), 1 + 2 + 3);
}

// Shape size 55, stripes 86 wide without border, a picture transparent on its left half:
// shape 1 (opaque on x 42..96) reaches into stripe 2 (x 85..171), which is drawn over it;
// shape 2 (opaque on x 128..182) is drawn last and leaves stripe 2 showing on its
// transparent half. Row 128: red 0..41, green 42..84, red 85..127, green 128..182, then
// the white background (the third column is not drawn).
TEST(ShapeStage, DrawnRightAfterItsColumnsStripe) {
  DesignSettings design;
  design.stripe_width.set(86);
  design.stripe_border_size.set(0);
  design.shape_size.set(55);
  design.enable_image.set(true);
  design.shape_image_path = kPath;
  FakePictures pictures;
  pictures.add(kPath, split(110, 110, kClear, kPicture));
  const Raster img = render_design(design, pictures, 2);
  for (int x = 0; x < 256; ++x) {
    Rgba expected = kWhite;
    if (x <= 41)
      expected = kRed;
    else if (x <= 84)
      expected = kPicture;
    else if (x <= 127)
      expected = kRed;
    else if (x <= 182)
      expected = kPicture;
    ASSERT_EQ(img.at(x, 128), expected) << "at x " << x;
  }
}

}  // namespace selection

namespace vector_shapes {

// Vector shapes by name: the box each covers around its centre (cut at the image's
// edges), the outline inside that box, the point count read from a star's name, and
// the names that draw nothing or cannot be read.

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

}  // namespace vector_shapes

namespace picture {

// The shape picture: its target size (2s wide; the height follows the proportions in
// floating point when asked), its top-left corner (cx - w // 2, cy - h // 2), the paste
// through its own alpha as a mix of all four channels, and the failures that name the
// file.

using render::DesignSettings;
using render::Raster;
using render::Rgba;

const std::string kPath = "shape.png";

DesignSettings picture_design(int size, bool retain_aspect_ratio) {
  DesignSettings design;
  design.enable_image.set(true);
  design.shape_image_path = kPath;
  design.shape_size.set(size);
  design.retain_aspect_ratio.set(retain_aspect_ratio);
  return design;
}

Raster paste_shape(const DesignSettings& design, const Raster& picture, int cx,
                   Rgba background = kClear) {
  FakePictures pictures;
  pictures.add(kPath, picture);
  Raster img(256, 256, background);
  render::draw_shape_image({design, pictures}, img, cx, 128);
  return img;
}

// Where an opaque picture lands, cut at the image's edges.
struct AspectCase {
  int width, height, size;
  bool retain;
  int cx;
  Box expected;
};

class ShapePictureSize : public ::testing::TestWithParam<AspectCase> {};

TEST_P(ShapePictureSize, LandsInItsBox) {
  const AspectCase& c = GetParam();
  const Raster img =
      paste_shape(picture_design(c.size, c.retain), uniform(c.width, c.height, kGreen), c.cx);
  EXPECT_EQ(changed_box(img, kClear), c.expected)
      << c.width << " x " << c.height << " at size " << c.size;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShapePictureSize,
    ::testing::Values(
        // 70 x 35 at (93, 111)
        AspectCase{200, 100, 35, true, 128, {93, 111, 162, 145}},
        // 70 x 70 at (93, 93)
        AspectCase{200, 100, 35, false, 128, {93, 93, 162, 162}},
        // 70 / (140 / 120) is just below 60: 70 x 59 at (93, 99)
        AspectCase{140, 120, 35, true, 128, {93, 99, 162, 157}},
        // 70 x 2 at (93, 127)
        AspectCase{100, 3, 35, true, 128, {93, 127, 162, 128}},
        // 70 x 1 at (93, 128)
        AspectCase{700, 10, 35, true, 128, {93, 128, 162, 128}},
        // 110 x 440 at (73, -92): only the middle 256 rows land
        AspectCase{100, 400, 55, true, 128, {73, 0, 182, 255}},
        // 110 x 6600000 at (73, -3299872): a 1 x 60000 stripe of a picture, of which
        // only the visible rows may be made (the whole would take gigabytes)
        AspectCase{1, 60000, 55, true, 128, {73, 0, 182, 255}},
        // 20 x 20 at (118, 118) from a picture 120000 pixels wide: a reduction by 6000
        AspectCase{120000, 1, 10, false, 128, {118, 118, 137, 137}},
        // 110 x 110 at (-13, 73) in the first column: its left 13 columns are dropped
        AspectCase{30, 30, 55, true, 42, {0, 73, 96, 182}},
        // 20 x 10 at (118, 123)
        AspectCase{100, 50, 10, true, 128, {118, 123, 137, 132}}));

// A picture that already has the target size lands pixel for pixel.
TEST(ShapePicture, LandsPixelForPixelAtTheTargetSize) {
  const struct {
    int width, height, size, left, top;
  } cases[] = {{70, 35, 35, 93, 111}, {110, 440, 55, 73, -92}, {20, 20, 10, 118, 118}};
  for (const auto& c : cases) {
    Raster picture(c.width, c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        picture.at(x, y) = Rgba{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y % 256),
                                static_cast<std::uint8_t>(y / 256), 255};
      }
    }
    const Raster img = paste_shape(picture_design(c.size, true), picture, 128);
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        const int px = x - c.left, py = y - c.top;
        const bool inside = px >= 0 && py >= 0 && px < c.width && py < c.height;
        ASSERT_EQ(img.at(x, y), inside ? picture.at(px, py) : kClear)
            << c.width << " x " << c.height << " at (" << x << ", " << y << ")";
      }
    }
  }
}

// Each channel, alpha included, becomes d + (p - d) * m / 255 rounded to the nearest.
struct MixCase {
  Rgba below, picture, expected;
};

class ShapePictureMix : public ::testing::TestWithParam<MixCase> {};

TEST_P(ShapePictureMix, MixesEveryChannelByThePicturesAlpha) {
  const MixCase& c = GetParam();
  const Raster img =
      paste_shape(picture_design(35, true), uniform(70, 70, c.picture), 128, c.below);
  EXPECT_EQ(img.at(128, 128), c.expected) << c.picture << " over " << c.below;
  EXPECT_EQ(img.at(93, 93), c.expected);
  EXPECT_EQ(img.at(92, 128), c.below);
  EXPECT_EQ(img.at(163, 128), c.below);
}

INSTANTIATE_TEST_SUITE_P(
    Alphas, ShapePictureMix,
    ::testing::Values(
        // alpha 0 leaves the pixel exactly as it was, whatever colour the picture stores
        MixCase{{10, 20, 30, 40}, {200, 100, 50, 0}, {10, 20, 30, 40}},
        MixCase{{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 0, 0}},
        // alpha 255 copies the picture's pixel
        MixCase{{10, 20, 30, 40}, {200, 100, 50, 255}, {200, 100, 50, 255}},
        // alpha 128 over an opaque pixel: 255 - 127 * 128 / 255 = 191.25 -> 191
        MixCase{{255, 0, 0, 255}, {0, 0, 255, 128}, {127, 0, 128, 191}},
        // alpha 128 over a transparent pixel: 128 * 128 / 255 = 64.25 -> 64
        MixCase{{0, 0, 0, 0}, {255, 255, 255, 128}, {128, 128, 128, 64}},
        // 60.78, 139.22, 21.57, 211.86
        MixCase{{100, 100, 100, 255}, {50, 150, 0, 200}, {61, 139, 22, 212}},
        MixCase{{0, 0, 0, 0}, {255, 255, 255, 1}, {1, 1, 1, 0}}));

void expect_failure_naming_file(const DesignSettings& design, FakePictures& pictures,
                                const std::string& what) {
  Raster img(256, 256, kWhite);
  try {
    render::draw_shape_image({design, pictures}, img, 128, 128);
    ADD_FAILURE() << what << ": no error";
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find(kPath), std::string::npos) << error.what();
  }
  EXPECT_THROW(render::create_image({design, pictures}, 1), Error) << what;
}

// 70 / (710 / 10) is below 1: a target height of 0, which the scaling refuses.
TEST(ShapePicture, TooWideForItsHeightFails) {
  FakePictures pictures;
  pictures.add(kPath, uniform(710, 10, kGreen));
  expect_failure_naming_file(picture_design(35, true), pictures, "710 x 10");
  // Without the proportions kept the same picture is simply 70 x 70.
  Raster img(256, 256, kClear);
  render::draw_shape_image({picture_design(35, false), pictures}, img, 128, 128);
  EXPECT_EQ(changed_box(img, kClear), (Box{93, 93, 162, 162}));
}

TEST(ShapePicture, UndecodableFileFails) {
  FakePictures pictures;
  pictures.add_broken(kPath);
  expect_failure_naming_file(picture_design(35, true), pictures, "broken");
}

TEST(ShapePicture, PathThatDoesNotCountDrawsNothingAndReadsNothing) {
  for (const std::string path : {"", "gone.png"}) {
    DesignSettings design = picture_design(35, true);
    design.shape_image_path = path;
    FakePictures pictures;
    Raster img(256, 256, kWhite);
    render::draw_shape_image({design, pictures}, img, 128, 128);
    EXPECT_EQ(img, Raster(256, 256, kWhite)) << '"' << path << '"';
    EXPECT_EQ(pictures.reads(), 0);
  }
}

}  // namespace picture

}  // namespace
}  // namespace zev::test
