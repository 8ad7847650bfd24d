// The memory budget that the pictures of one refresh share, and the hostile pictures
// that it and the declared-size checks end at once: a GIF whose logical screen is huge,
// an ICO whose PNG is larger than the bound, an RLE BMP that fills a large picture from a
// few bytes, and a progressive JPEG whose scans add up to more work than a picture needs.

#include "io/picture_decode.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "coded_pictures.h"
#include "io/jpeg_decode.h"
#include "io/picture_limits.h"
#include "support/bmp_files.h"

namespace zev::io {
namespace {

void put_le(QByteArray& out, std::uint32_t value, int bytes) {
  test::put_le(out, value, bytes);
}

// A GIF whose logical screen measures `width` x `height`, holding one frame of one pixel.
QByteArray gif_screen(std::uint16_t width, std::uint16_t height) {
  QByteArray out("GIF89a");
  put_le(out, width, 2);
  put_le(out, height, 2);
  out += QByteArray::fromHex("800000ff00000000ff");    // two colours, background 0
  out += QByteArray::fromHex("2c000000000100010000");  // the frame: 1 x 1 at (0, 0)
  out += QByteArray::fromHex("02024401003b");          // clear, index 0, end
  return out;
}

// An ICO of one entry that says 16 x 16 in its directory and holds the start of a PNG
// of `width` x `height` pixels: as far as the PNG's header, which is all Qt needs to
// allocate its picture.
QByteArray ico_with_png(std::uint32_t width, std::uint32_t height) {
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  png += test::png_chunk("IHDR", [&] {
    QByteArray header;
    for (const std::uint32_t side : {width, height}) {
      for (int shift = 24; shift >= 0; shift -= 8) {
        header += static_cast<char>((side >> shift) & 0xFF);
      }
    }
    return header + QByteArray::fromHex("0806000000");
  }());
  QByteArray out;
  put_le(out, 0, 2);
  put_le(out, 1, 2);
  put_le(out, 1, 2);
  out += QByteArray::fromHex(
      "10100000"
      "0100"
      "2000");
  put_le(out, static_cast<std::uint32_t>(png.size()), 4);
  put_le(out, 22, 4);
  return out + png;
}

// An RLE8 BMP of `width` x `height` pixels whose data ends the picture at once: a few
// bytes for a whole picture of pixels.
QByteArray rle_bmp(std::uint32_t width, std::uint32_t height) {
  const QByteArray palette = QByteArray::fromHex("00000000ffffff00");
  const QByteArray data = QByteArray::fromHex("0001");
  QByteArray out = "BM";
  put_le(out, static_cast<std::uint32_t>(14 + 40 + palette.size() + data.size()), 4);
  put_le(out, 0, 4);
  put_le(out, static_cast<std::uint32_t>(14 + 40 + palette.size()), 4);
  for (const std::uint32_t field : {40U, width, height}) {
    put_le(out, field, 4);
  }
  put_le(out, 1, 2);
  put_le(out, 8, 2);
  for (const std::uint32_t field :
       {1U, static_cast<std::uint32_t>(data.size()), 2835U, 2835U, 2U, 0U}) {
    put_le(out, field, 4);
  }
  return out + palette + data;
}

// The message of the refusal of `bytes` under `budget`, or "" when it decodes.
std::string refusal(const QByteArray& bytes, const std::string& name, DecodeBudget& budget) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  try {
    decode_picture(buffer, name, budget);
  } catch (const Error& error) {
    return error.what();
  }
  return "";
}

constexpr const char* kTooLarge = "the picture is too large (";
constexpr const char* kOverBudget = "too large for the memory left to decode it";

// Each is refused from what it declares, before its pixels are made, naming the file.
TEST(HostilePictures, RefusedFromTheSizeTheyDeclare) {
  const struct {
    const char* name;
    QByteArray bytes;
    qint64 budget;
    const char* says;
  } cases[] = {
      {"screen.gif", gif_screen(65535, 65535), DecodeBudget::kRefreshBytes, kTooLarge},
      {"wide.gif", gif_screen(4000, 3000), qint64{40} << 20, kOverBudget},
      {"png-inside.ico", ico_with_png(18000, 18000), DecodeBudget::kRefreshBytes, kTooLarge},
      {"png-inside-small.ico", ico_with_png(4000, 3000), qint64{40} << 20, kOverBudget},
      {"rle.bmp", rle_bmp(4000, 3000), qint64{40} << 20, kOverBudget},
  };
  for (const auto& c : cases) {
    DecodeBudget budget(c.budget);
    const std::string message = refusal(c.bytes, c.name, budget);
    EXPECT_NE(message.find(c.name), std::string::npos) << message;
    EXPECT_NE(message.find(c.says), std::string::npos) << c.name << ": " << message;
    EXPECT_EQ(budget.left(), c.budget) << c.name << ": nothing stays taken";
  }
}

// The pictures decoded with one budget share it: the one that goes over is refused,
// named, and those before it keep their share; below the budget each decodes.
TEST(DecodeBudget, PicturesShareItUntilOneGoesOver) {
  const QByteArray bmp = rle_bmp(400, 300);  // 480,000 bytes decoded
  constexpr qint64 kOne = 400 * 300 * 4;
  DecodeBudget budget(2 * kOne + kOne / 2);
  EXPECT_EQ(refusal(bmp, "first.bmp", budget), "");
  EXPECT_EQ(refusal(bmp, "second.bmp", budget), "");
  EXPECT_EQ(budget.left(), kOne / 2);
  const std::string third = refusal(bmp, "third.bmp", budget);
  EXPECT_NE(third.find("third.bmp"), std::string::npos) << third;
  EXPECT_NE(third.find(kOverBudget), std::string::npos) << third;
  EXPECT_EQ(budget.left(), kOne / 2);
}

// A progressive JPEG's scans are bounded by their work, scans times pixels: a large
// picture may have fewer scans than a small one.
TEST(HostilePictures, JpegScansAreBoundedByTheirWork) {
  const int side = 4400;  // 19.4 megapixels: at most 92 scans
  const int most = static_cast<int>(kMaxJpegScanPixels / (qint64{side} * side));
  ASSERT_LT(most, kMaxJpegScans);
  const QByteArray jpeg =
      test::jpeg_file({side, side, test::JpegColours::grey, 1, 1, true},
                      [](int x, int y, int) { return (x / 64 + y / 64) & 0xFF; });
  const qsizetype last_scan = jpeg.lastIndexOf("\xFF\xDA");
  ASSERT_GT(last_scan, 0);
  const QByteArray head = jpeg.left(last_scan);
  const QByteArray scan = jpeg.mid(last_scan, jpeg.size() - 2 - last_scan);
  const int scans = static_cast<int>(jpeg.count("\xFF\xDA"));
  const auto with_scans = [&](int total) {
    return head + scan.repeated(total - scans + 1) + "\xFF\xD9";
  };
  DecodeBudget budget;
  EXPECT_EQ(refusal(with_scans(scans + 2), "few.jpg", budget), "");
  DecodeBudget other;
  const std::string message = refusal(with_scans(most + 1), "many.jpg", other);
  EXPECT_NE(message.find("many.jpg"), std::string::npos) << message;
  EXPECT_NE(message.find("scans"), std::string::npos) << message;
}

}  // namespace
}  // namespace zev::io
