// Stripes in rectangle mode and in image mode: which pixels each covers, the border
// inside the rectangle, and the image-mode failures.

#include <gtest/gtest.h>

#include "base/error.h"
#include "render/geometry.h"
#include "render_helpers.h"
#include "support/pixel_checks.h"

namespace zev::test {
namespace {

using render::DesignSettings;
using render::Raster;
using render::Rgba;

// Expected colours for designs that leave the colour settings alone. Tests that compare against
// them depend on the default stripe being red and its border black.
constexpr Rgba kStripe = kRed;
constexpr Rgba kBorder = kBlack;

// The default design has one fixed set of pixels (all counts share it column by column).
TEST(DefaultDesign, OneTwoAndThreeBorderedStripesOnWhite) {
  // Nothing is set, so the numbers below pin the defaults themselves: width 40, height 260 and
  // border 3. Changing one of those defaults breaks this test.
  const DesignSettings design;
  const FakePictures pictures;
  // Left edges for the column centres 42, 128 and 214, each minus half the default width: 42 - 20
  // = 22.
  const int lefts[] = {22, 108, 194};
  for (int columns = 1; columns <= 3; ++columns) {
    const Raster img = render_design(design, pictures, columns);
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        Rgba expected = kWhite;
        for (int c = 0; c < columns; ++c) {
          const int left = lefts[c];
          // The stripe spans left to left + 40 inclusive, 41 columns for a width of 40, because
          // the rectangle includes both end columns.
          if (x < left || x > left + 40)
            continue;
          // A border of 3 takes three columns on each side: for the first stripe 22 to 24 and 60
          // to 62.
          const bool side = x <= left + 2 || x >= left + 38;
          // The rectangle runs from row 128 - 130 = -2 to row 258. Its top border takes rows -2 to
          // 0, so only row 0 shows, and its bottom border takes rows 256 to 258, all outside the
          // image.
          expected = (y == 0 || side) ? kBorder : kStripe;
        }
        ASSERT_EQ(img.at(x, y), expected)
            << "columns " << columns << " at (" << x << ", " << y << ")";
      }
    }
  }
}

TEST(DefaultDesign, RenderReadsNoFile) {
  const FakePictures pictures;
  render_design(DesignSettings{}, pictures, 3);
  EXPECT_EQ(pictures.reads(), 0);
}

// Rectangle mode covers 2*floor(w/2)+1 columns around each centre; image mode exactly w.
struct WidthCase {
  int width;
  bool image_mode;
  // Ranges are already cut to the image: width 86 in rectangle mode starts at 42 - 43 = -1, which
  // is listed as 0.
  CoveredRange column[3];  // covered x range of columns 1, 2 and 3 within the image
};

class StripeWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(StripeWidth, CoversItsColumns) {
  const WidthCase& c = GetParam();
  DesignSettings design;
  design.stripe_width.set(c.width);
  // Without a border the whole width has one colour, so one comparison per pixel is enough to tell
  // covered from background.
  design.stripe_border_size.set(0);
  FakePictures pictures;
  if (c.image_mode) {
    design.use_stripe_image.set(true);
    design.stripe_image_path = "stripe.png";
    // The picture has the stripe's width and the default height of 260, and a single colour, so
    // only its placement can affect the result.
    pictures.add("stripe.png", uniform(c.width, 260, kGreen));
  }
  const Rgba covered = c.image_mode ? kGreen : kStripe;
  const Raster img = render_design(design, pictures, 3);
  for (int col = 0; col < 3; ++col) {
    const CoveredRange& want = c.column[col];
    EXPECT_EQ(img.at(want.first, 128), covered) << "column " << col + 1 << " first x";
    EXPECT_EQ(img.at(want.last, 128), covered) << "column " << col + 1 << " last x";
    // Wide stripes meet or overlap: at width 86 in image mode column 1 ends at 84 and column 2
    // starts at 85. The pixel before column 2 is then rightly covered, so the check for background
    // there must be skipped.
    const bool touches_left_neighbour = col > 0 && c.column[col - 1].last >= want.first - 1;
    if (want.first > 0 && !touches_left_neighbour) {
      EXPECT_NE(img.at(want.first - 1, 128), covered) << "column " << col + 1 << " before";
    }
    // Only the last column has no right neighbour that could cover the next pixel; gaps between
    // the columns are checked by the full scan below.
    if (want.last < 255 && col == 2) {
      EXPECT_NE(img.at(want.last + 1, 128), covered) << "column " << col + 1 << " after";
    }
  }
  // Outside all stripes the background stays.
  for (int x = 0; x < 256; ++x) {
    const bool inside = (x >= c.column[0].first && x <= c.column[0].last) ||
                        (x >= c.column[1].first && x <= c.column[1].last) ||
                        (x >= c.column[2].first && x <= c.column[2].last);
    EXPECT_EQ(img.at(x, 128), inside ? covered : kWhite) << "x " << x;
  }
}

// An odd width gives both modes the same columns, as 2 * 20 + 1 = 41, while an even one gives the
// rectangle one more: 22 to 62 against 22 to 61 for width 40. Width 0 still paints the centre
// column in rectangle mode.
INSTANTIATE_TEST_SUITE_P(Widths, StripeWidth,
                         ::testing::Values(WidthCase{0, false, {{42, 42}, {128, 128}, {214, 214}}},
                                           WidthCase{40, false, {{22, 62}, {108, 148}, {194, 234}}},
                                           WidthCase{40, true, {{22, 61}, {108, 147}, {194, 233}}},
                                           WidthCase{41, false, {{22, 62}, {108, 148}, {194, 234}}},
                                           WidthCase{41, true, {{22, 62}, {108, 148}, {194, 234}}},
                                           WidthCase{86, false, {{0, 85}, {85, 171}, {171, 255}}},
                                           WidthCase{86, true, {{0, 84}, {85, 170}, {171, 255}}}));

// Height 260 runs past both edges; height 255 leaves row 0 as background. The border
// sits on the unclamped rectangle, so rows outside the image are lost.
struct HeightCase {
  int height;
  int border;
  // An empty range means that no border row is visible in that half.
  CoveredRange top_border;     // border rows above row 128, at x = 42 (centre of column 1)
  CoveredRange bottom_border;  // border rows from row 128 down
  CoveredRange stripe;         // rows covered at all
};

class StripeHeight : public ::testing::TestWithParam<HeightCase> {};

TEST_P(StripeHeight, RectangleRows) {
  const HeightCase& c = GetParam();
  DesignSettings design;
  design.stripe_height.set(c.height);
  design.stripe_border_size.set(c.border);
  const Raster img = render_design(design, FakePictures{}, 1);
  // The scan depends on a fresh CoveredRange having a negative first, which marks a range not yet
  // started. A range that never starts stays equal to the {} in the cases.
  CoveredRange top, bottom, covered;
  for (int y = 0; y < 256; ++y) {
    const Rgba p = img.at(42, y);
    if (p != kWhite) {
      if (covered.first < 0)
        covered.first = y;
      covered.last = y;
    }
    if (p == kBorder) {
      // Row 128 itself counts as bottom, so the single row of height 0 with border 1 is reported
      // there and top stays empty.
      CoveredRange& span = y < 128 ? top : bottom;
      if (span.first < 0)
        span.first = y;
      span.last = y;
    }
  }
  EXPECT_EQ(covered, c.stripe);
  EXPECT_EQ(top, c.top_border);
  EXPECT_EQ(bottom, c.bottom_border);
}

// Height 260 with border 5 puts the top border on rows -2 to 2 and the bottom one on 254 to 258,
// leaving 0 to 2 and 254 to 255 visible. Height 255 spans 128 - 127 = 1 to 255, so its whole
// border shows.
INSTANTIATE_TEST_SUITE_P(Heights, StripeHeight,
                         ::testing::Values(HeightCase{260, 2, {}, {}, {0, 255}},
                                           HeightCase{260, 3, {0, 0}, {}, {0, 255}},
                                           HeightCase{260, 5, {0, 2}, {254, 255}, {0, 255}},
                                           HeightCase{255, 3, {1, 3}, {253, 255}, {1, 255}},
                                           HeightCase{0, 0, {}, {}, {128, 128}},
                                           HeightCase{0, 1, {}, {128, 128}, {128, 128}}));

// A picture that already has the stripe's size is used unchanged, so its rows and
// columns can be traced: red carries the picture's x, green its y.
Raster coordinate_picture(int width, int height) {
  Raster picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Alpha alternates between 128 in even columns and 0 in odd ones, so both partial and full
      // transparency are tried. Rows wrap at 256 because a picture may be 260 high and a channel
      // holds only 8 bits.
      picture.at(x, y) = Rgba{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y % 256), 7,
                              static_cast<std::uint8_t>(x % 2 ? 0 : 128)};
    }
  }
  return picture;
}

struct ImageRowsCase {
  int height;
  int first_row;         // first image row covered
  // For height 260 the picture starts at row -2, so its row 2 lands on image row 0; for height 255
  // it starts at row 1 with its row 0.
  int picture_row_at_0;  // picture row that lands on the image's row first_row
};

class StripeImageRows : public ::testing::TestWithParam<ImageRowsCase> {};

TEST_P(StripeImageRows, PictureRowsLandInPlaceAndBecomeOpaque) {
  const ImageRowsCase& c = GetParam();
  DesignSettings design;
  design.stripe_height.set(c.height);
  design.use_stripe_image.set(true);
  design.stripe_image_path = "coords.png";
  FakePictures pictures;
  // Width 40 is the default stripe width. Any other size here would no longer match the stripe,
  // and exact pixel values could not be expected.
  pictures.add("coords.png", coordinate_picture(40, c.height));
  const Raster img = render_design(design, pictures, 1);
  for (int y = c.first_row; y < 256; ++y) {
    // The border setting keeps its default of 3, so a match from column 22 on also shows that
    // image mode paints no border over the picture.
    for (int x = 22; x <= 61; ++x) {
      const int px = x - 22;
      const int py = y - c.first_row + c.picture_row_at_0;
      // The picture's own transparency is dropped; its colour stays, even under alpha 0.
      const Rgba expected{static_cast<std::uint8_t>(px), static_cast<std::uint8_t>(py % 256), 7,
                          255};
      ASSERT_EQ(img.at(x, y), expected) << where(x, y);
    }
  }
  if (c.first_row > 0) {
    EXPECT_EQ(img.at(42, 0), kWhite);
  }
  EXPECT_EQ(img.at(62, 128), kWhite) << "an even width leaves out the rectangle's last column";
}

INSTANTIATE_TEST_SUITE_P(Heights, StripeImageRows,
                         ::testing::Values(ImageRowsCase{260, 0, 2}, ImageRowsCase{255, 1, 0}));

// A border at least half as wide as the rectangle leaves no stripe colour; a thicker
// border than the rectangle shows only the border colour and stays inside it.
struct BorderCase {
  int width;
  int border;
  CoveredRange border_columns_left;  // border colour from the left edge
  CoveredRange stripe_columns;       // stripe colour
  CoveredRange covered;
};

class StripeBorder : public ::testing::TestWithParam<BorderCase> {};

TEST_P(StripeBorder, ColumnsAtMidHeight) {
  const BorderCase& c = GetParam();
  DesignSettings design;
  design.stripe_width.set(c.width);
  design.stripe_border_size.set(c.border);
  const Raster img = render_design(design, FakePictures{}, 1);
  // Row 128 is far from the top and bottom borders, so only the side borders can appear in it.
  EXPECT_EQ(columns_with(img, 128, kStripe), c.stripe_columns);
  CoveredRange covered;
  for (int x = 0; x < 256; ++x) {
    if (img.at(x, 128) != kWhite) {
      if (covered.first < 0)
        covered.first = x;
      covered.last = x;
    }
  }
  EXPECT_EQ(covered, c.covered);
  EXPECT_EQ(columns_with(img, 128, kBorder, 0, 42).first, c.border_columns_left.first);
}

// Width 20 covers 32 to 52; borders of 10 take 32 to 41 and 43 to 52, leaving only column 42.
// Width 18 covers 33 to 51, where the two borders meet at 42 and no stripe colour is left.
INSTANTIATE_TEST_SUITE_P(Borders, StripeBorder,
                         ::testing::Values(BorderCase{40, 0, {}, {22, 62}, {22, 62}},
                                           BorderCase{40, 1, {22, 22}, {23, 61}, {22, 62}},
                                           BorderCase{18, 10, {33, 42}, {}, {33, 51}},
                                           BorderCase{20, 10, {32, 41}, {42, 42}, {32, 52}},
                                           BorderCase{0, 0, {}, {42, 42}, {42, 42}},
                                           BorderCase{0, 1, {42, 42}, {}, {42, 42}},
                                           BorderCase{0, 10, {42, 42}, {}, {42, 42}},
                                           BorderCase{4, 10, {40, 42}, {}, {40, 44}}));

TEST(StripeColours, LowerAndUpperCaseDrawTheSamePixels) {
  DesignSettings upper;
  upper.stripe_color = "#ABCDEF";
  DesignSettings lower;
  lower.stripe_color = "#abcdef";
  EXPECT_EQ(render_design(upper, FakePictures{}, 3), render_design(lower, FakePictures{}, 3));
  // Equal renders alone would also pass if both spellings were read wrongly in the same way, so
  // the actual colour is checked too, at the centre of column 1.
  EXPECT_EQ(render_design(upper, FakePictures{}, 1).at(42, 128), (Rgba{0xAB, 0xCD, 0xEF, 255}));
}

TEST(StripeImageMode, FallsBackToRectangleWhenThePathDoesNotCount) {
  DesignSettings design;
  design.use_stripe_image.set(true);
  // The default design in rectangle mode is the baseline for both fallbacks. A path that names
  // nothing falls back quietly, unlike a picture that exists but cannot be decoded, which makes
  // the render fail.
  const Raster plain = render_design(DesignSettings{}, FakePictures{}, 3);
  EXPECT_EQ(render_design(design, FakePictures{}, 3), plain) << "no path chosen";
  design.stripe_image_path = "gone.png";
  EXPECT_EQ(render_design(design, FakePictures{}, 3), plain) << "path names nothing";
}

TEST(StripeImageMode, PictureIsNotUsedWhileTheBoxIsClear) {
  DesignSettings design;
  design.stripe_image_path = "stripe.png";
  FakePictures pictures;
  // The picture is green and present, so using it by mistake would change the pixels as well as
  // the read count.
  pictures.add("stripe.png", uniform(40, 260, kGreen));
  EXPECT_EQ(render_design(design, pictures, 3), render_design(DesignSettings{}, pictures, 3));
  EXPECT_EQ(pictures.reads(), 0);
}

TEST(StripeImageMode, ReadsThePictureForEveryStripe) {
  DesignSettings design;
  design.use_stripe_image.set(true);
  design.stripe_image_path = "stripe.png";
  FakePictures pictures;
  pictures.add("stripe.png", uniform(40, 260, kGreen));
  render_design(design, pictures, 3);
  // One read per stripe, three for three columns: sharing one loaded picture between stripes would
  // change this count.
  EXPECT_EQ(pictures.reads(), 3);
}

// Image-mode failures: an undecodable picture, and a width or height of 0.
struct FailureCase {
  const char* name;
  int width;
  int height;
  bool broken;
  // Text that the error must contain; each case expects the picture's path, so that the message
  // tells which file was involved.
  const char* message_part;
};

class StripeImageFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StripeImageFailure, RenderFailsWithAClearMessage) {
  const FailureCase& c = GetParam();
  DesignSettings design;
  design.use_stripe_image.set(true);
  design.stripe_image_path = "stripe.png";
  design.stripe_width.set(c.width);
  design.stripe_height.set(c.height);
  FakePictures pictures;
  if (c.broken) {
    pictures.add_broken("stripe.png");
  } else {
    // This picture decodes properly, so in the zero-size cases the failure can come only from the
    // requested width or height. In rectangle mode a size of 0 is accepted instead and paints one
    // row or column.
    pictures.add("stripe.png", uniform(10, 10, kGreen));
  }
  try {
    render_design(design, pictures, 1);
    FAIL() << c.name << ": render did not fail";
  } catch (const Error& error) {
    // Only Error is caught; an exception of another type leaves the test body and GoogleTest
    // reports it as a failure.
    EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos)
        << c.name << ": " << error.what();
  }
}

// The last argument names each test after its case. GoogleTest needs these names to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, StripeImageFailure,
                         ::testing::Values(FailureCase{"broken", 40, 260, true, "stripe.png"},
                                           FailureCase{"width0", 0, 260, false, "stripe.png"},
                                           FailureCase{"height0", 40, 0, false, "stripe.png"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zev::test
