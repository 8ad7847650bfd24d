// A picture file decoded as it is read, a piece at a time, gives exactly what decoding
// its bytes gives, pixels or error message, and the digest of the whole file: for
// pictures of several formats, damaged ones, one of several pieces, and one with bytes
// after the picture that the decoder never reads.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <fstream>
#include <string>
#include <variant>

#include "io/file_digest.h"
#include "io/picture_file.h"
#include "base/error.h"
#include "support/bmp_files.h"
#include "support/temp_folder.h"

namespace zev::io {
namespace {

// A picture of that size in the format, every pixel different from its neighbours.
QByteArray encoded(int width, int height, const char* format, bool with_alpha) {
  QImage image(width, height, with_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.setPixel(x, y, qRgba(x * 7, y * 13, (x * y) % 256, with_alpha ? 255 - x % 256 : 255));
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format)) << format;
  return bytes;
}

using Outcome = std::variant<render::Raster, std::string>;

template <typename Decode>
Outcome outcome_of(Decode&& decode) {
  try {
    return decode().pixels;
  } catch (const Error& error) {
    return std::string(error.what());
  }
}

TEST(FileStream, DecodesAsTheBytesDoAndDigestsTheWholeFile) {
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"small.png", encoded(40, 30, "PNG", true)},
      {"small.jpg", encoded(40, 30, "JPG", false)},
      {"large.bmp", encoded(700, 500, "BMP", false)},  // several pieces
      {"trailing.png", encoded(20, 10, "PNG", false) + QByteArray(3 << 20, 'x')},
      {"truncated.bmp", test::truncated_rgb_bmp(24, test::kSide / 4)},
      {"rle8_short.bmp", test::rle8_bmp(3, {})},
      {"png_cut.png", encoded(40, 30, "PNG", false).left(100)},
      {"bmp_header_only.bmp", test::bmp(24, 0, {}, {}, 16 * 16 * 3).left(30)},
      {"empty.png", QByteArray()},
  };
  const test::TempFolder folder;
  for (const auto& c : cases) {
    const std::string path = folder.file(c.name);
    std::ofstream(path, std::ios::binary).write(c.bytes.constData(), c.bytes.size());
    const Outcome from_bytes =
        outcome_of([&] { return decode_picture(read_picture_file(path), path); });
    FileDigest digest;
    const Outcome streamed = outcome_of([&] { return decode_picture_file(path, &digest); });
    EXPECT_EQ(streamed, from_bytes) << c.name;
    if (std::holds_alternative<render::Raster>(streamed)) {
      EXPECT_EQ(digest, digest_of(c.bytes)) << c.name;
      EXPECT_EQ(digest, digest_picture_file(path)) << c.name;
    }
  }
}

}  // namespace
}  // namespace zev::io
