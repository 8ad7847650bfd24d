// The shape picture: its target size (2s wide; the height follows the proportions in
// floating point when asked), its top-left corner (cx - w // 2, cy - h // 2), the paste
// through its own alpha as a mix of all four channels, and the failures that name the
// file.

#include <gtest/gtest.h>

#include <string>

#include "base/error.h"
#include "render/design_settings.h"
#include "render/pipeline.h"
#include "render/shapes.h"
#include "shapes_helpers.h"
#include "support/fake_pictures.h"

namespace zev::test {
namespace {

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

}  // namespace
}  // namespace zev::test
