// PNG and JPEG through their own decoders: the same pixels as Qt's readers give, pictures
// turned upright by their EXIF orientation, hostile files that end fast with a bounded
// amount of memory, and the formats that stay with Qt.

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "coded_pictures.h"
#include "io/jpeg_decode.h"
#include "io/picture_decode.h"
#include "base/error.h"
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
            want.hasAlphaChannel() ? render::opacity_of(got.pixels) : render::Opacity::opaque);
}

INSTANTIATE_TEST_SUITE_P(Files, SameAsQt, ::testing::ValuesIn(kCodedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Where EXIF's orientations put the stored pixel (x, y) of a w x h picture, as TIFF
// defines them: which side the stored first row and column show on.
struct Orientation {
  int value;
  std::function<std::pair<int, int>(int x, int y, int w, int h)> upright;
};
const Orientation kOrientations[] = {
    {1,
     [](int x, int y, int, int) {
       return std::pair{x, y};
     }},
    {2,
     [](int x, int y, int w, int) {
       return std::pair{w - 1 - x, y};
     }},
    {3,
     [](int x, int y, int w, int h) {
       return std::pair{w - 1 - x, h - 1 - y};
     }},
    {4,
     [](int x, int y, int, int h) {
       return std::pair{x, h - 1 - y};
     }},
    {5,
     [](int x, int y, int, int) {
       return std::pair{y, x};
     }},
    {6,
     [](int x, int y, int, int h) {
       return std::pair{h - 1 - y, x};
     }},
    {7,
     [](int x, int y, int w, int h) {
       return std::pair{h - 1 - y, w - 1 - x};
     }},
    {8,
     [](int x, int y, int w, int) {
       return std::pair{y, w - 1 - x};
     }},
};

::testing::AssertionResult turned_upright(const render::Raster& stored, const render::Raster& got,
                                          const Orientation& o) {
  const int w = stored.width();
  const int h = stored.height();
  const bool swapped = o.value >= 5;
  if (got.width() != (swapped ? h : w) || got.height() != (swapped ? w : h)) {
    return ::testing::AssertionFailure()
           << "orientation " << o.value << ": size " << got.width() << " x " << got.height();
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const auto [u, v] = o.upright(x, y, w, h);
      if (!(got.at(u, v) == stored.at(x, y))) {
        return ::testing::AssertionFailure()
               << "orientation " << o.value << ": stored " << where(x, y) << " " << stored.at(x, y)
               << ", upright " << where(u, v) << " " << got.at(u, v);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// JPEG's APP1 EXIF in both byte orders, after other APP1 data (as XMP comes), and PNG's
// eXIf: each of the eight orientations turns the stored pixels as the tag says. A JPEG
// taller than one band of decoded rows crosses the band boundaries.
TEST(ExifOrientation, TurnsThePictureUpright) {
  const QByteArray jpeg = test::jpeg_file({37, 53, JpegColours::rgb, 2, 2, false}, noise(8));
  const render::Raster jpeg_stored = decode_picture(jpeg, "stored.jpg").pixels;
  PngSpec spec = png(PNG_COLOR_TYPE_RGB_ALPHA, 8);
  const render::Raster png_stored = decode_picture(test::png_file(spec, noise(8)), "p.png").pixels;
  for (const Orientation& o : kOrientations) {
    for (const bool big_endian : {true, false}) {
      const QByteArray exif = test::exif_block(o.value, big_endian);
      const QByteArray tagged = test::with_jpeg_segment(
          test::with_jpeg_segment(jpeg, 0xE1, QByteArray("Exif\0\0", 6) + exif), 0xE1,
          QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 34));
      EXPECT_TRUE(turned_upright(jpeg_stored, decode_picture(tagged, "t.jpg").pixels, o))
          << (big_endian ? "JPEG, big-endian" : "JPEG, little-endian");
      spec.exif = exif;
      EXPECT_TRUE(turned_upright(png_stored,
                                 decode_picture(test::png_file(spec, noise(8)), "t.png").pixels, o))
          << (big_endian ? "PNG, big-endian" : "PNG, little-endian");
    }
  }
}

// Damaged or foreign blocks leave the picture as stored.
TEST(ExifOrientation, InvalidTagsAreIgnored) {
  QByteArray wrong_type = test::exif_block(6, true);
  wrong_type[8 + 2 + 12 + 3] = 4;  // the orientation stored as a LONG
  QByteArray out_of_range = test::exif_block(9, true);
  QByteArray cut = test::exif_block(6, true).left(24);
  QByteArray far_directory = test::exif_block(6, true);
  far_directory[4] = 0x7F;  // the first directory's offset far past the end
  const QByteArray jpeg = test::jpeg_file({20, 10, JpegColours::rgb, 1, 1, false}, noise(8));
  const render::Raster stored = decode_picture(jpeg, "stored.jpg").pixels;
  for (const QByteArray& exif : {wrong_type, out_of_range, cut, far_directory}) {
    const QByteArray tagged = test::with_jpeg_segment(jpeg, 0xE1, QByteArray("Exif\0\0", 6) + exif);
    EXPECT_EQ(decode_picture(tagged, "t.jpg").pixels, stored) << exif.toHex().toStdString();
  }
}

// A picture is opaque when its alpha is 255 everywhere, whatever channels the file has:
// an opaque picture and the same pixels marked otherwise scale to different bytes.
TEST(PngTransparency, AlphaChannelAtFullOpacityIsOpaque) {
  PngSpec spec = png(PNG_COLOR_TYPE_RGB_ALPHA, 8, false);
  spec.width = 3;
  spec.height = 2;
  const auto alpha_where = [](int transparent_x) {
    return [=](int x, int, int c) { return c == 3 ? (x == transparent_x ? 254 : 255) : 40 * x; };
  };
  EXPECT_EQ(decode_picture(test::png_file(spec, alpha_where(-1)), "full.png").opacity,
            render::Opacity::opaque);
  EXPECT_EQ(decode_picture(test::png_file(spec, alpha_where(2)), "one.png").opacity,
            render::Opacity::unknown);
}

// A 16-bit transparent colour is matched on all 16 bits: a colour that differs from it
// only in the low bytes stays opaque. (Qt's reader gets this wrong.)
TEST(PngTransparency, SixteenBitColourMatchesExactly) {
  const int transparent[] = {0x1234, 0x5678, 0x9ABC};
  PngSpec spec = png(PNG_COLOR_TYPE_RGB, 16, true);
  spec.width = 2;
  spec.height = 1;
  const QByteArray file = test::png_file(spec, [&](int x, int y, int c) {
    return x == 0 && y == 0 ? transparent[c] : transparent[c] + 1;
  });
  const render::Picture picture = decode_picture(file, "trns16.png");
  EXPECT_EQ(picture.opacity, render::Opacity::unknown);
  EXPECT_EQ(picture.pixels.at(0, 0), (Rgba{0x12, 0x56, 0x9A, 0}));
  EXPECT_EQ(picture.pixels.at(1, 0), (Rgba{0x12, 0x56, 0x9A, 255}));
}

// A progressive JPEG whose last scan is repeated: each repeat costs a pass over the
// picture, so past the bound the file is refused; below it, it decodes.
TEST(HostilePictures, RepeatedScansAreBounded) {
  const QByteArray jpeg = test::jpeg_file({64, 64, JpegColours::rgb, 2, 2, true}, photo());
  const qsizetype last_scan = jpeg.lastIndexOf("\xFF\xDA");
  ASSERT_GT(last_scan, 0);
  const QByteArray head = jpeg.left(last_scan);
  const QByteArray scan = jpeg.mid(last_scan, jpeg.size() - 2 - last_scan);
  const auto repeated = [&](int times) { return head + scan.repeated(times) + "\xFF\xD9"; };
  const render::Picture few = decode_picture(repeated(kMaxJpegScans - 20), "few.jpg");
  EXPECT_EQ(few.pixels.width(), 64);
  try {
    decode_picture(repeated(kMaxJpegScans + 1), "bomb.jpg");
    ADD_FAILURE() << "a file of " << kMaxJpegScans + 10 << " scans was decoded";
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find("bomb.jpg"), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("scans"), std::string::npos) << error.what();
  }
}

// The deflate stream of `raw`, then `repeats` pieces of 1 MB of zeros each, cut into IDAT
// chunks; the stream's end follows in a chunk whose CRC is wrong. Each piece is flushed
// whole, so that one compressed piece (about 1 KB) can stand for all of them.
QByteArray idat_with_surplus(const QByteArray& raw, int repeats) {
  z_stream z{};
  deflateInit(&z, 9);
  QByteArray buffer(4 << 20, '\0');
  const auto compress = [&](const QByteArray& in, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(buffer.data());
    z.avail_out = static_cast<uInt>(buffer.size());
    deflate(&z, flush);
    return buffer.left(buffer.size() - z.avail_out);
  };
  QByteArray chunks = test::png_chunk("IDAT", compress(raw, Z_FULL_FLUSH));
  const QByteArray zeros =
      test::png_chunk("IDAT", compress(QByteArray(1 << 20, '\0'), Z_FULL_FLUSH));
  QByteArray end = test::png_chunk("IDAT", compress({}, Z_FINISH));
  deflateEnd(&z);
  end[end.size() - 1] = static_cast<char>(end[end.size() - 1] ^ 0x55);
  return chunks + zeros.repeated(repeats) + end;
}

// The chunks of a PNG file before its image data, and its image data inflated.
std::pair<QByteArray, QByteArray> split_png(const QByteArray& file) {
  QByteArray head = file.left(8);
  QByteArray compressed;
  for (qsizetype at = 8; at + 12 <= file.size();) {
    const auto length = static_cast<qsizetype>(qFromBigEndian<quint32>(file.constData() + at));
    const QByteArray type = file.mid(at + 4, 4);
    if (type == "IDAT") {
      compressed += file.mid(at + 8, length);
    } else if (compressed.isEmpty()) {
      head += file.mid(at, length + 12);
    }
    at += length + 12;
  }
  QByteArray raw(1 << 20, '\0');
  uLongf size = static_cast<uLongf>(raw.size());
  uncompress(reinterpret_cast<Bytef*>(raw.data()), &size,
             reinterpret_cast<const Bytef*>(compressed.constData()),
             static_cast<uLong>(compressed.size()));
  raw.truncate(static_cast<qsizetype>(size));
  return {head, raw};
}

// A 16 x 16 PNG whose image data goes on for 2 GB past its last row: decoding stops at the
// last row, never inflating the rest (reading on would also meet the broken CRC).
TEST(HostilePictures, SurplusImageDataIsNeverInflated) {
  for (const bool interlaced : {false, true}) {
    PngSpec spec = png(PNG_COLOR_TYPE_RGB_ALPHA, 8, false, interlaced);
    spec.width = spec.height = 16;
    const QByteArray file = test::png_file(spec, noise(8));
    const auto [head, raw] = split_png(file);
    ASSERT_FALSE(raw.isEmpty());
    const QByteArray bomb = head + idat_with_surplus(raw, 2048) + test::png_chunk("IEND", {});
    EXPECT_EQ(decode_picture(bomb, "bomb.png").pixels, decode_picture(file, "plain.png").pixels)
        << (interlaced ? "interlaced" : "not interlaced");
  }
}

// A figure of this process's memory from /proc/self/status, in kB; -1 when not there.
long status_kb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) {
      return std::stol(line.substr(field.size() + 1));
    }
  }
  return -1;
}

// How far decoding `bytes` raised the peak of resident memory, in MB: the peak is reset to
// what is resident now before it starts.
double peak_growth_mb(const QByteArray& bytes) {
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = status_kb("VmRSS");
  decode_picture(bytes, "metadata");
  return static_cast<double>(status_kb("VmHWM") - before) / 1024;
}

// 24 MB of metadata in a 16 x 16 picture: a text chunk, comment segments, and APP1
// segments that are not EXIF. None of it is held while the picture decodes.
TEST(HostilePictures, MetadataIsNotHeld) {
  std::ofstream reset("/proc/self/clear_refs");
  if (!reset || status_kb("VmHWM") < 0) {
    GTEST_SKIP() << "the peak of resident memory cannot be reset here";
  }
  reset.close();
  constexpr qsizetype kSegment = 65533;  // the most a JPEG segment holds
  constexpr int kSegments = 24 * (1 << 20) / kSegment;
  const QByteArray png_bytes = test::png_file(png(PNG_COLOR_TYPE_RGB, 8), noise(8));
  const QByteArray text = test::png_chunk("iTXt", "Comment\0\0\0\0\0" + QByteArray(24 << 20, 'x'));
  const QByteArray jpeg = test::jpeg_file({16, 16, JpegColours::rgb, 2, 2, false}, photo());
  const QByteArray comment = QByteArray("\xFF\xFE\xFF\xFF", 4) + QByteArray(kSegment, 'c');
  const QByteArray xmp = QByteArray("\xFF\xE1\xFF\xFF", 4) + QByteArray(kSegment, 'x');
  const struct {
    const char* name;
    QByteArray file;
  } cases[] = {
      {"iTXt", png_bytes.left(33) + text + png_bytes.mid(33)},
      {"comments", jpeg.left(2) + comment.repeated(kSegments) + jpeg.mid(2)},
      {"APP1", jpeg.left(2) + xmp.repeated(kSegments) + jpeg.mid(2)},
  };
  for (const auto& c : cases) {
    EXPECT_LT(peak_growth_mb(c.file), 8) << c.name;
  }
}

// Formats that stay with Qt decode, also those whose decoder makes its own image.
TEST(QtFormats, GifIcoAndCurDecode) {
  const std::vector<std::uint32_t> palette = {0xFF0000, 0x00FF00, 0x0000FF, 0x808080};
  const render::Picture gif = decode_picture(
      test::gif_file(5, 3, palette, [](int x, int y) { return (x + 2 * y) % 4; }), "p.gif");
  ASSERT_EQ(gif.pixels.width(), 5);
  ASSERT_EQ(gif.pixels.height(), 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      const std::uint32_t rgb = palette[static_cast<std::size_t>((x + 2 * y) % 4)];
      const Rgba want{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                      static_cast<std::uint8_t>(rgb), 255};
      EXPECT_EQ(gif.pixels.at(x, y), want) << "GIF " << where(x, y);
    }
  }
  QImage icon(16, 16, QImage::Format_ARGB32);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      icon.setPixel(x, y, qRgba(x * 16, y * 16, 99, x < 8 ? 255 : 0));
    }
  }
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(icon.save(&buffer, "ICO"));
  QByteArray cursor = buffer.data();
  cursor[2] = 2;  // the same directory, typed as a cursor
  for (const auto& [name, file] : {std::pair{"ico", buffer.data()}, std::pair{"cur", cursor}}) {
    const render::Picture picture = decode_picture(file, name);
    ASSERT_EQ(picture.pixels.width(), 16) << name;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const Rgba want = x < 8 ? Rgba{test::byte(x * 16), test::byte(y * 16), 99, 255} : Rgba{};
        EXPECT_EQ(picture.pixels.at(x, y).a, want.a) << name << " " << where(x, y);
        if (want.a == 255) {
          EXPECT_EQ(picture.pixels.at(x, y), want) << name << " " << where(x, y);
        }
      }
    }
  }
}

}  // namespace
}  // namespace zev::io
