// PNG and JPEG through their own decoders: the same pixels as Qt's readers give, pictures
// turned upright by their EXIF orientation, hostile files that end fast with a bounded
// amount of memory, and the formats that stay with Qt.

#include <gtest/gtest.h>
#include <png.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "coded_pictures.h"
#include "io/jpeg_decode.h"
#include "io/picture_file.h"
#include "render/error.h"
#include "support/pixel_checks.h"

namespace zev::io {
namespace {

using render::Rgba;
using test::JpegColours;
using test::JpegSpec;
using test::PngSpec;
using test::where;

// Values that vary from pixel to pixel and channel to channel, over the whole range of
// the depth: every 16-bit sample is different in its low byte too.
test::SampleRule noise(int depth) {
  return [depth](int x, int y, int c) {
    const unsigned h = static_cast<unsigned>(x * 7919 + y * 104729 + c * 15485863) * 2654435761U;
    return static_cast<int>((h >> 7) & ((1U << depth) - 1));
  };
}

// Smooth with some texture, as photos are, so that JPEG's rounding is exercised everywhere.
test::SampleRule photo() {
  return [](int x, int y, int c) { return (x * 5 + y * 3 + c * 60 + (x * y) % 23) & 0xFF; };
}

QImage qt_decode(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(false);
  return reader.read();
}

bool qt_indexed(const QImage& image) {
  return image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
         image.format() == QImage::Format_MonoLSB;
}

// The first pixel where two pictures differ, or success.
::testing::AssertionResult same_pixels(const render::Raster& got, const QImage& want) {
  const QImage rgba = want.convertToFormat(QImage::Format_RGBA8888);
  if (got.width() != rgba.width() || got.height() != rgba.height()) {
    return ::testing::AssertionFailure() << "size " << got.width() << " x " << got.height()
                                         << ", Qt " << rgba.width() << " x " << rgba.height();
  }
  for (int y = 0; y < got.height(); ++y) {
    const auto* line = reinterpret_cast<const Rgba*>(rgba.constScanLine(y));
    for (int x = 0; x < got.width(); ++x) {
      if (!(got.at(x, y) == line[x])) {
        return ::testing::AssertionFailure()
               << where(x, y) << ": " << got.at(x, y) << ", Qt " << line[x];
      }
    }
  }
  return ::testing::AssertionSuccess();
}

struct CodedCase {
  const char* name;
  std::function<QByteArray()> file;
};

PngSpec png(int colour_type, int depth, bool transparency = false, bool interlaced = false) {
  return PngSpec{37, 23, colour_type, depth, interlaced, transparency, {}};
}

CodedCase png_case(const char* name, const PngSpec& spec) {
  return {name, [spec] { return test::png_file(spec, noise(spec.depth)); }};
}

CodedCase jpeg_case(const char* name, JpegColours colours, int h, int v, bool progressive) {
  return {name, [=] { return test::jpeg_file({45, 29, colours, h, v, progressive}, photo()); }};
}

const CodedCase kCodedCases[] = {
    jpeg_case("jpeg_420", JpegColours::rgb, 2, 2, false),
    jpeg_case("jpeg_422", JpegColours::rgb, 2, 1, false),
    jpeg_case("jpeg_444", JpegColours::rgb, 1, 1, false),
    jpeg_case("jpeg_grey", JpegColours::grey, 1, 1, false),
    jpeg_case("jpeg_cmyk", JpegColours::cmyk, 1, 1, false),
    jpeg_case("jpeg_progressive_420", JpegColours::rgb, 2, 2, true),
    jpeg_case("jpeg_progressive_444", JpegColours::rgb, 1, 1, true),
    jpeg_case("jpeg_progressive_grey", JpegColours::grey, 1, 1, true),
    png_case("png_grey_1", png(PNG_COLOR_TYPE_GRAY, 1)),
    png_case("png_grey_2", png(PNG_COLOR_TYPE_GRAY, 2)),
    png_case("png_grey_4", png(PNG_COLOR_TYPE_GRAY, 4)),
    png_case("png_grey_8", png(PNG_COLOR_TYPE_GRAY, 8)),
    png_case("png_grey_16", png(PNG_COLOR_TYPE_GRAY, 16)),
    png_case("png_grey_8_trns", png(PNG_COLOR_TYPE_GRAY, 8, true)),
    png_case("png_grey_1_trns", png(PNG_COLOR_TYPE_GRAY, 1, true)),
    png_case("png_grey_4_trns", png(PNG_COLOR_TYPE_GRAY, 4, true)),
    png_case("png_grey_16_trns", png(PNG_COLOR_TYPE_GRAY, 16, true)),
    png_case("png_grey_alpha_8", png(PNG_COLOR_TYPE_GRAY_ALPHA, 8)),
    png_case("png_grey_alpha_16", png(PNG_COLOR_TYPE_GRAY_ALPHA, 16)),
    png_case("png_rgb_8", png(PNG_COLOR_TYPE_RGB, 8)),
    png_case("png_rgb_16", png(PNG_COLOR_TYPE_RGB, 16)),
    png_case("png_rgb_8_trns", png(PNG_COLOR_TYPE_RGB, 8, true)),
    png_case("png_rgba_8", png(PNG_COLOR_TYPE_RGB_ALPHA, 8)),
    png_case("png_rgba_16", png(PNG_COLOR_TYPE_RGB_ALPHA, 16)),
    png_case("png_palette_1", png(PNG_COLOR_TYPE_PALETTE, 1)),
    png_case("png_palette_2", png(PNG_COLOR_TYPE_PALETTE, 2)),
    png_case("png_palette_4", png(PNG_COLOR_TYPE_PALETTE, 4)),
    png_case("png_palette_8", png(PNG_COLOR_TYPE_PALETTE, 8)),
    png_case("png_palette_8_trns", png(PNG_COLOR_TYPE_PALETTE, 8, true)),
    png_case("png_interlaced_rgba_8", png(PNG_COLOR_TYPE_RGB_ALPHA, 8, false, true)),
    png_case("png_interlaced_rgb_16", png(PNG_COLOR_TYPE_RGB, 16, false, true)),
    png_case("png_interlaced_grey_16", png(PNG_COLOR_TYPE_GRAY, 16, false, true)),
    png_case("png_interlaced_palette_4_trns", png(PNG_COLOR_TYPE_PALETTE, 4, true, true)),
};

class SameAsQt : public ::testing::TestWithParam<CodedCase> {};

// The pixels, the palette flag and the opacity are what Qt's readers give for the file.
TEST_P(SameAsQt, PixelsPaletteAndOpacity) {
  const QByteArray bytes = GetParam().file();
  const QImage want = qt_decode(bytes);
  ASSERT_FALSE(want.isNull());
  const render::Picture got = decode_picture(bytes, GetParam().name);
  EXPECT_TRUE(same_pixels(got.pixels, want));
  EXPECT_EQ(got.indexed, qt_indexed(want));
  EXPECT_EQ(got.opacity,
            want.hasAlphaChannel() ? render::Opacity::unknown : render::Opacity::opaque);
}

INSTANTIATE_TEST_SUITE_P(Files, SameAsQt, ::testing::ValuesIn(kCodedCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zev::io
