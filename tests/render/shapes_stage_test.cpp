// The shape stage: which shape a column gets (the picture when it is on and its path
// counts, else the vector shape unless "No Shape"), decided anew for every column, and
// its place in the drawing order stripe 1, shape 1, stripe 2, shape 2, ...

#include <gtest/gtest.h>

#include <string>

#include "render/design_settings.h"
#include "render/draw_surface.h"
#include "render/pipeline.h"
#include "render/shapes.h"
#include "render_helpers.h"
#include "support/fake_pictures.h"

namespace zev::test {
namespace {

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

}  // namespace
}  // namespace zev::test
