// Pictures whose data stops short of what the header announces: every pixel of the result
// is defined, those that the file never reaches are zero (black, or the first palette
// colour), never what the memory held before.

#include <gtest/gtest.h>

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <string>

#include "io/picture_decode.h"
#include "base/error.h"
#include "support/bmp_files.h"
#include "support/fake_pictures.h"
#include "support/pixel_checks.h"

namespace zev::io {
namespace {

using render::Rgba;
using test::bmp;
using test::every_pixel;
using test::kFirstColour;
using test::kSecondColour;
using test::kSide;
using test::pattern;
using test::rle8_bmp;
using test::truncated_rgb_bmp;

TEST(DamagedPicture, PixelsThatTheDataNeverReachesAreZero) {
  const struct {
    const char* name;
    QByteArray file;
    std::function<Rgba(int x, int y)> expected;
  } cases[] = {
      {"24-bit, a quarter of the rows", truncated_rgb_bmp(24, kSide / 4),
       [](int x, int y) { return y >= 12 ? pattern(x, y) : test::kBlack; }},
      {"32-bit, a quarter of the rows", truncated_rgb_bmp(32, kSide / 4),
       [](int x, int y) { return y >= 12 ? pattern(x, y) : test::kBlack; }},
      {"RLE8 ending early", rle8_bmp(3, {}),
       [](int, int y) { return y >= 13 ? kSecondColour : kFirstColour; }},
      {"RLE8 ending in the middle of a row", rle8_bmp(2, QByteArray("\x08\x01", 2)),
       [](int x, int y) { return y >= 14 || (y == 13 && x < 8) ? kSecondColour : kFirstColour; }},
      // A complete file may also leave pixels out: its end comes before the last row.
      {"RLE8 with an early end of bitmap", rle8_bmp(5, QByteArray("\x00\x01", 2)),
       [](int, int y) { return y >= 11 ? kSecondColour : kFirstColour; }},
  };
  for (const auto& c : cases) {
    render::Picture picture;
    try {
      picture = decode_picture(c.file, c.name);
    } catch (const Error& error) {
      ADD_FAILURE() << c.name << ": " << error.what();
      continue;
    }
    ASSERT_EQ(picture.pixels.width(), kSide) << c.name;
    ASSERT_EQ(picture.pixels.height(), kSide) << c.name;
    EXPECT_TRUE(every_pixel(picture.pixels, c.expected)) << c.name;
  }
}

// Headers that end or break before the picture's size is known are refused. (Some
// decoders leave the pixel format unset for them: it must not be asked for.)
TEST(DamagedPicture, BrokenHeadersAreRefusedNamingTheFile) {
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"jpeg_start_only.jpg", QByteArray("\xff\xd8", 2)},
      {"jpeg_cut_in_app0.jpg", QByteArray("\xff\xd8\xff\xe0", 4)},
      {"jpeg_frame_cut.jpg", QByteArray("\xff\xd8\xff\xc0\x00\x11\x08\x00\x10\x00\x10\x00", 12)},
      {"jpeg_five_components.jpg",
       QByteArray("\xff\xd8\xff\xc0\x00\x0b\x08\x00\x10\x00\x10\x05\x01\x11\x00", 15)},
      {"png_signature_only.png", QByteArray("\x89PNG\r\n\x1a\n", 8)},
      {"png_bad_colour_type.png",
       QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x00\x10\x00\x00\x00\x10\x08\x05"
                  "\x00\x00\x00\x00\x00\x00\x00",
                  33)},
      {"bmp_header_only.bmp", bmp(24, 0, {}, {}, 16 * 16 * 3).left(30)},
  };
  for (const auto& c : cases) {
    try {
      decode_picture(c.bytes, c.name);
      ADD_FAILURE() << c.name << " was decoded";
    } catch (const Error& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(c.name), std::string::npos) << message;
      EXPECT_TRUE(message.find("damaged") != std::string::npos ||
                  message.find("format") != std::string::npos)
          << message;
    }
  }
}

}  // namespace
}  // namespace zev::io
