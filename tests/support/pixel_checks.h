#pragma once
// Pixel checks shared by the tests: named colours, a printer for pixels, and comparisons
// of a whole raster that name the first pixel (or the first few) that differ, with both
// the value found and the value expected.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "render/raster.h"

namespace zev::render {
// Lets gtest print pixels in failure messages.
inline std::ostream& operator<<(std::ostream& out, const Rgba& p) {
  return out << '(' << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ')';
}
}  // namespace zev::render

namespace zev::test {

inline constexpr render::Rgba kWhite{255, 255, 255, 255};
inline constexpr render::Rgba kBlack{0, 0, 0, 255};
inline constexpr render::Rgba kRed{255, 0, 0, 255};
inline constexpr render::Rgba kGreen{0, 255, 0, 255};
inline constexpr render::Rgba kBlue{0, 0, 255, 255};
inline constexpr render::Rgba kClear{0, 0, 0, 0};

// What the pixel at (x, y) should be.
using PixelRule = std::function<render::Rgba(int x, int y)>;

inline std::string where(int x, int y) {
  return "at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// A channel value computed as an int; the tests keep it within 0..255.
inline std::uint8_t byte(int value) {
  return static_cast<std::uint8_t>(value);
}

// `img` measures width x height and every pixel follows `expected`; names the first
// pixel that differs.
inline ::testing::AssertionResult every_pixel(const render::Raster& img, int width, int height,
                                              const PixelRule& expected) {
  if (img.width() != width || img.height() != height) {
    return ::testing::AssertionFailure() << "size " << img.width() << " x " << img.height();
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const render::Rgba want = expected(x, y);
      if (img.at(x, y) != want) {
        return ::testing::AssertionFailure()
               << where(x, y) << ": got " << img.at(x, y) << ", expected " << want;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Every pixel of `img`, whatever its size, follows `expected`.
inline ::testing::AssertionResult every_pixel(const render::Raster& img,
                                              const PixelRule& expected) {
  return every_pixel(img, img.width(), img.height(), expected);
}

inline ::testing::AssertionResult every_pixel_is(const render::Raster& img, int width, int height,
                                                 render::Rgba expected) {
  return every_pixel(img, width, height, [&](int, int) { return expected; });
}

// Like every_pixel, but goes on past the first difference and reports up to five, each
// under `what`, for pictures where the shape of the error tells more than one pixel.
inline void expect_pixels(const render::Raster& img, const PixelRule& expected,
                          const std::string& what) {
  int wrong = 0;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const render::Rgba want = expected(x, y);
      if (img.at(x, y) != want && ++wrong <= 5) {
        ADD_FAILURE() << what << " " << where(x, y) << ": got " << img.at(x, y) << ", expected "
                      << want;
      }
    }
  }
  EXPECT_EQ(wrong, 0) << what;
}

}  // namespace zev::test
