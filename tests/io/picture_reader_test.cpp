// The picture reader: files decoded by Qt, converted to straight RGBA.

#include "support/picture_reader.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QColor>
#include <QImage>
#include <QImageReader>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "io/picture_decode.h"
#include "io/picture_limits.h"
#include "base/error.h"
#include "support/fake_pictures.h"
#include "support/pixel_checks.h"
#include "support/temp_folder.h"

namespace zev::io {
namespace {

using render::Rgba;
using test::where;

// The stream is a temporary, so it is flushed and closed when the statement ends, and the file is
// complete for whatever reads it next. Existing content is replaced.
void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Stream-buffer iterators copy each byte as it is, whitespace and zeros included; formatted input
// would skip whitespace and corrupt a picture. A file that cannot be opened gives an empty string.
std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Grey plus alpha cannot be written through QImage; libpng writes it directly.
void write_grey_alpha_png(const std::string& path, int width, int height,
                          const std::function<std::pair<int, int>(int, int)>& pixel) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  // A fatal assertion leaves only the function it stands in: the test that called this helper goes
  // on to read a file that is not there.
  ASSERT_NE(out, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_GRAY_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // The header chunks have to be written before the first row, and the IHDR values have to be set
  // before them.
  png_write_info(png, info);
  // Two bytes per pixel, grey then alpha, so pixel x starts at byte 2 * x: a row of 9 pixels takes
  // 18 bytes, and pixel 2 fills bytes 4 and 5.
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 2);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto [grey, alpha] = pixel(x, y);
      row[static_cast<std::size_t>(x) * 2] = static_cast<png_byte>(grey);
      row[static_cast<std::size_t>(x) * 2 + 1] = static_cast<png_byte>(alpha);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // libpng does not close a FILE it was handed by png_init_io. Closing it here flushes the last
  // buffered bytes, without which the picture could end short.
  std::fclose(out);
}

// One way of storing a picture and the RGBA pixels that reading it must give.
struct FormatCase {
  // Becomes both the file's stem and the suffix of the test's name, so it has to be unique and
  // hold only letters, digits and underscores.
  const char* name;
  std::function<void(const std::string& path)> write;
  // Compared exactly, so each case uses values that its storage keeps without loss. The formula
  // repeats the one in write, and the two have to change together.
  std::function<Rgba(int x, int y)> expected;
  bool indexed;
  render::Opacity opacity;  // opaque only where the file has no alpha at all
};

// The formulas in the cases below rely on this small size to stay within 0 to 255: x * 30 reaches
// 240 at x = 8, and 250 - y * 30 falls to 100 at y = 5. A width that is no multiple of 8 also
// leaves the one-bit rows with padding bits in their last byte.
constexpr int kW = 9;
constexpr int kH = 6;

// For formats that hold colours directly. setPixelColor does not work on images with a colour
// table, so the palette and one-bit cases set indices with setPixel instead.
QImage filled(QImage::Format format, const std::function<QColor(int, int)>& colour) {
  QImage image(kW, kH, format);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      image.setPixelColor(x, y, colour(x, y));
    }
  }
  return image;
}

// The format is passed on explicitly rather than taken from the file's suffix, which lets a test
// store JPEG data under a PNG name.
void save(const QImage& image, const std::string& path, const char* format = "PNG") {
  ASSERT_TRUE(image.save(QString::fromStdString(path), format)) << path;
}

// The explicit cast is needed because braces, as in Rgba{...}, reject a narrowing from a computed
// int. Values past 255 would keep only their low 8 bits.
std::uint8_t u8(int v) {
  return static_cast<std::uint8_t>(v);
}

// Alpha values that include 0 (with colour under it) and 255.
int alpha_at(int x, int y) {
  // Pixel (0, 0) gets alpha 0, and (7, 0) wraps from 280 to 24. In the rgba case the colour stored
  // at (0, 0) is (0, 250, 77), which a detour through premultiplied alpha would turn to black.
  return (x * 40 + y * 7) % 256;
}

const FormatCase kFormats[] = {
    {"rgb_png",
     [](const std::string& path) {
       save(filled(QImage::Format_RGB32,
                   [](int x, int y) { return QColor(x * 20, y * 30, 200 - x * y); }),
            path);
     },
     [](int x, int y) {
       return Rgba{u8(x * 20), u8(y * 30), u8(200 - x * y), 255};
     },
     false, render::Opacity::opaque},
    {"rgba_png",
     [](const std::string& path) {
       // ARGB32 holds straight alpha, so the colour under a low alpha reaches the file unrounded.
       save(filled(QImage::Format_ARGB32,
                   [](int x, int y) { return QColor(x * 20, 250 - y * 30, 77, alpha_at(x, y)); }),
            path);
     },
     [](int x, int y) {
       return Rgba{u8(x * 20), u8(250 - y * 30), 77, u8(alpha_at(x, y))};
     },
     false, render::Opacity::unknown},
    {"palette_png_with_transparency",
     [](const std::string& path) {
       QImage image(kW, kH, QImage::Format_Indexed8);
       // The table comes before the pixels because setPixel rejects an index outside it. The
       // second entry is blue with alpha 0, and its blue has to come back too: pixel (1, 0) has
       // index 1 and is expected as (0, 0, 255, 0).
       image.setColorTable({qRgba(255, 0, 0, 255), qRgba(0, 0, 255, 0), qRgba(0, 200, 0, 128)});
       for (int y = 0; y < kH; ++y) {
         for (int x = 0; x < kW; ++x) {
           image.setPixel(x, y, static_cast<uint>((x + y) % 3));
         }
       }
       save(image, path);
     },
     [](int x, int y) {
       const Rgba table[] = {{255, 0, 0, 255}, {0, 0, 255, 0}, {0, 200, 0, 128}};
       return table[(x + y) % 3];
     },
     true, render::Opacity::unknown},
    {"one_bit_png",
     [](const std::string& path) {
       QImage image(kW, kH, QImage::Format_Mono);
       for (int y = 0; y < kH; ++y) {
         for (int x = 0; x < kW; ++x) {
           // The bit is 1 only where x and y are both odd, so (1, 1) is white and (1, 2) black.
           image.setPixel(x, y, static_cast<uint>((x * y) % 2));
         }
       }
       // A one-bit pixel can only be 0 or 1, so this table may follow the pixels. It makes 0 black
       // and 1 white, as the expected colours assume.
       image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
       save(image, path);
     },
     [](int x, int y) { return (x * y) % 2 == 1 ? test::kWhite : test::kBlack; }, true,
     render::Opacity::opaque},
    {"grey_png",
     [](const std::string& path) {
       // Equal channels turn into a grey of the same value, so nothing is lost on the way in. The
       // term 0 * y changes nothing and only makes use of the parameter that the signature
       // demands.
       save(filled(QImage::Format_Grayscale8,
                   [](int x, int y) { return QColor(x * 25, x * 25, x * 25 + 0 * y); }),
            path);
     },
     [](int x, int) {
       return Rgba{u8(x * 25), u8(x * 25), u8(x * 25), 255};
     },
     false, render::Opacity::opaque},
    {"grey_alpha_png",
     [](const std::string& path) {
       write_grey_alpha_png(path, kW, kH, [](int x, int y) {
         return std::pair{x * 30, alpha_at(x, y)};
       });
     },
     [](int x, int y) {
       return Rgba{u8(x * 30), u8(x * 30), u8(x * 30), u8(alpha_at(x, y))};
     },
     false, render::Opacity::unknown},
    // 16 bits per channel: 257 * k is exactly k in 8 bits.
    {"rgba_16_bit_png",
     [](const std::string& path) {
       QImage image(kW, kH, QImage::Format_RGBA64);
       for (int y = 0; y < kH; ++y) {
         for (int x = 0; x < kW; ++x) {
           // The largest value, 257 * 255 = 65535, just fits in 16 bits. At y = 5 green is 257 *
           // 200 = 0xC8C8: both bytes are 200, so the result is 200 whether the reader rounds or
           // drops the low byte.
           image.setPixelColor(x, y,
                               QColor::fromRgba64(static_cast<quint16>(257 * x * 20),
                                                  static_cast<quint16>(257 * y * 40),
                                                  static_cast<quint16>(257 * 99),
                                                  static_cast<quint16>(257 * (255 - x))));
         }
       }
       save(image, path);
     },
     [](int x, int y) {
       return Rgba{u8(x * 20), u8(y * 40), 99, u8(255 - x)};
     },
     false, render::Opacity::unknown},
};

// Carries nothing but the parameter; every entry of kFormats runs as a test of its own.
class ReadFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ReadFormat, GivesStraightRgbaPixels) {
  const FormatCase& c = GetParam();
  const test::TempFolder folder;
  const std::string path = folder.file(std::string(c.name) + ".png");
  c.write(path);
  // Held as a value of its own, not as a reference into the temporary that read() returns.
  const render::Picture picture = *PictureReader().read(path);
  EXPECT_EQ(picture.indexed, c.indexed);
  EXPECT_EQ(picture.opacity, c.opacity);
  // The sizes are asserted, not just expected, so that the loops below never ask for a pixel
  // outside the raster.
  ASSERT_EQ(picture.pixels.width(), kW);
  ASSERT_EQ(picture.pixels.height(), kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      ASSERT_EQ(picture.pixels.at(x, y), c.expected(x, y)) << where(x, y);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, ReadFormat, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

// JPEG is lossy: a flat colour comes back close to itself, opaque, also when the file
// name says PNG (the content decides).
TEST(PictureReader, DecodesJpeg) {
  const test::TempFolder folder;
  QImage image(32, 24, QImage::Format_RGB32);
  image.fill(QColor(200, 100, 50));
  // The same JPEG data goes under both names, so a reader that went by the suffix would fail on
  // the second.
  for (const std::string name : {"flat.jpg", "really_a_jpeg.png"}) {
    const std::string path = folder.file(name);
    save(image, path, "JPEG");
    const render::Picture picture = *PictureReader().read(path);
    EXPECT_FALSE(picture.indexed);
    EXPECT_EQ(picture.opacity, render::Opacity::opaque) << name;
    ASSERT_EQ(picture.pixels.width(), 32) << name;
    ASSERT_EQ(picture.pixels.height(), 24) << name;
    for (const Rgba& p : picture.pixels.pixels()) {
      // A margin of 4 leaves room for JPEG's rounding in colour conversion and quantisation. Alpha
      // gets no margin, since the file stores none and it has to come out as 255.
      ASSERT_NEAR(p.r, 200, 4) << name << ": " << p;
      ASSERT_NEAR(p.g, 100, 4) << name << ": " << p;
      ASSERT_NEAR(p.b, 50, 4) << name << ": " << p;
      ASSERT_EQ(p.a, 255) << name;
    }
  }
}

// A large picture takes the path that decodes straight into the raster.
TEST(PictureReader, LargePictureKeepsEveryPixel) {
  const test::TempFolder folder;
  const std::string path = folder.file("large.png");
  QImage image(700, 300, QImage::Format_ARGB32);
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 700; ++x) {
      // The channels wrap at different places, so a shifted or repeated row shows up: pixel (300,
      // 2) is (44, 2, 88, 46). Alpha is 0 wherever x + y is a multiple of 256, which also checks
      // colours under full transparency.
      image.setPixel(x, y, qRgba(x % 256, y % 256, (x * y) % 256, (x + y) % 256));
    }
  }
  save(image, path);
  const render::Picture picture = *PictureReader().read(path);
  ASSERT_EQ(picture.pixels.width(), 700);
  ASSERT_EQ(picture.pixels.height(), 300);
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 700; ++x) {
      const Rgba want{u8(x % 256), u8(y % 256), u8((x * y) % 256), u8((x + y) % 256)};
      ASSERT_EQ(picture.pixels.at(x, y), want) << where(x, y);
    }
  }
}

TEST(PictureReader, ExistsForFilesAndFoldersOnly) {
  const test::TempFolder folder;
  // One byte that is no picture is enough: exists() does not depend on whether the file can be
  // decoded. A folder counts as well, though read() refuses it.
  write_bytes(folder.file("a.png"), "x");
  const PictureReader reader;
  EXPECT_TRUE(reader.exists(folder.file("a.png")));
  EXPECT_TRUE(reader.exists(folder.path().string()));
  EXPECT_FALSE(reader.exists(folder.file("missing.png")));
  EXPECT_FALSE(reader.exists(""));
}

// Every failure names the file and says what is wrong with it.
TEST(PictureReader, FailuresNameTheFileAndTheCause) {
  const test::TempFolder folder;
  const std::string good = folder.file("good.png");
  save(filled(QImage::Format_ARGB32, [](int x, int y) { return QColor(x, y, 0, 200); }), good);
  // The damaged and truncated cases below are made from these bytes, so what is wrong with them is
  // only what their lambdas change.
  const std::string bytes = read_bytes(good);

  struct Failure {
    std::string name;
    std::function<void(const std::string&)> make;
    // A part of the expected message, not the whole of it.
    std::string cause;
  };
  const Failure failures[] = {
      {"folder.png", [](const std::string& p) { std::filesystem::create_directory(p); }, "folder"},
      {"damaged.png",
       [&](const std::string& p) {
         std::string damaged = bytes;
         // A PNG's signature and IHDR chunk take the first 33 bytes. Starting at 40 leaves them
         // intact, so the file is still recognised as a PNG with a valid size and fails as
         // damaged, not as an unknown format. The last 20 bytes stay as well.
         for (std::size_t i = 40; i + 20 < damaged.size(); ++i) {
           damaged[i] = static_cast<char>(i * 7);
         }
         write_bytes(p, damaged);
       },
       "damaged"},
      {"truncated.png",
       [&](const std::string& p) { write_bytes(p, bytes.substr(0, bytes.size() / 2)); },
       "damaged or incomplete"},
      {"cut_short.jpg",
       [&](const std::string& p) {
         QImage image(64, 64, QImage::Format_RGB32);
         for (int y = 0; y < 64; ++y) {
           for (int x = 0; x < 64; ++x) {
             image.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) % 256));
           }
         }
         save(image, p, "JPEG");
         // The argument is read in full before write_bytes opens the same path and empties it. The
         // file has to be longer than 600 bytes, or substr would return all of it and nothing
         // would be cut; the varied pixels above help with that.
         write_bytes(p, read_bytes(p).substr(0, 600));
       },
       "damaged or incomplete"},
      {"text.png", [](const std::string& p) { write_bytes(p, "just some words"); }, "format"},
      {"empty.png", [](const std::string& p) { write_bytes(p, ""); }, "format"},
      {"vanished.png", [](const std::string&) {}, "does not exist"},
      // Special files are refused without being read: reading would block or never end.
      {"pipe.png", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "named pipe"},
      {"link_to_pipe.png",
       [&](const std::string& p) {
         ASSERT_EQ(::mkfifo(folder.file("target_pipe").c_str(), 0600), 0);
         // The path checked in the message is the link's, not that of the pipe behind it.
         std::filesystem::create_symlink(folder.file("target_pipe"), p);
       },
       "named pipe"},
      {"dangling_link.png",
       [&](const std::string& p) { std::filesystem::create_symlink(folder.file("gone.png"), p); },
       "does not exist"},
      {"/dev/zero", [](const std::string&) {}, "device"},
  };
  for (const Failure& failure : failures) {
    // An absolute name such as /dev/zero is used as it stands. The others share one folder, so
    // their names must differ from each other and from good.png.
    const std::string path = failure.name.front() == '/' ? failure.name : folder.file(failure.name);
    // Kept outside the try block, so that only an error from read() is examined below.
    failure.make(path);
    try {
      PictureReader().read(path);
      ADD_FAILURE() << failure.name << " was read";
    } catch (const Error& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(path), std::string::npos) << message;
      EXPECT_NE(message.find(failure.cause), std::string::npos) << message;
    }
  }
}

// One PNG chunk: length, type, data and the CRC over type and data.
std::string png_chunk(const std::string& type, const std::string& data) {
  std::string chunk;
  // PNG stores numbers with the highest byte first, and the length counts the data alone, without
  // type or CRC: 13 bytes of data give 00 00 00 0D.
  for (const int shift : {24, 16, 8, 0}) {
    chunk += static_cast<char>((data.size() >> shift) & 0xFF);
  }
  chunk += type + data;
  // Skipping 4 bytes leaves the length out of the sum, as PNG requires. The CRC has to be right,
  // or a decoder could refuse the chunk as damaged before it judges the picture's size.
  const auto crc = static_cast<std::uint32_t>(crc32(
      0, reinterpret_cast<const Bytef*>(chunk.data() + 4), static_cast<uInt>(chunk.size() - 4)));
  for (const int shift : {24, 16, 8, 0}) {
    chunk += static_cast<char>((crc >> shift) & 0xFF);
  }
  return chunk;
}

// A header that announces a huge picture is refused before anything is allocated.
TEST(PictureReader, RefusesAPictureTooLargeToHold) {
  const test::TempFolder folder;
  const std::string path = folder.file("huge.png");
  // 40000 x 40000, 8-bit RGBA, followed by a little compressed data and the end.
  const std::string header("\x00\x00\x9c\x40\x00\x00\x9c\x40\x08\x06\x00\x00\x00", 13);
  // The lengths are spelled out because a string built from a bare literal ends at its first zero
  // byte, and the image data contains several.
  write_bytes(path, std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) +
                        png_chunk("IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9)) +
                        png_chunk("IEND", ""));
  try {
    PictureReader().read(path);
    ADD_FAILURE() << "a 40000 x 40000 picture was read";
  } catch (const Error& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find("too large"), std::string::npos) << message;
  }
}

// A symlink is followed to the picture it names.
TEST(PictureReader, ReadsThroughASymlink) {
  const test::TempFolder folder;
  const std::string target = folder.file("target.png");
  save(filled(QImage::Format_RGB32, [](int x, int y) { return QColor(x * 9, y * 9, 3); }), target);
  std::filesystem::create_symlink(target, folder.file("link.png"));
  const render::Picture picture = *PictureReader().read(folder.file("link.png"));
  ASSERT_EQ(picture.pixels.width(), kW);
  // Column and row differ, so swapped axes would show: 4 * 9 = 36 and 5 * 9 = 45, in the last row.
  EXPECT_EQ(picture.pixels.at(4, 5), (Rgba{36, 45, 3, 255}));
}

// A file longer than the limit on decoded pictures is refused before it is read.
TEST(PictureReader, RefusesAFileLargerThanTheAllocationLimit) {
  const test::TempFolder folder;
  const std::string path = folder.file("long.png");
  // One byte over 1 MB. The content is no picture at all, so the expected message can only come if
  // the length is checked before the format.
  write_bytes(path, std::string((1 << 20) + 1, 'x'));
  // Qt keeps this limit, in megabytes, for the whole process, so it has to be put back or later
  // tests would run under it.
  const int previous = QImageReader::allocationLimit();
  QImageReader::setAllocationLimit(1);
  try {
    PictureReader().read(path);
    ADD_FAILURE() << "a file over the limit was read";
  } catch (const Error& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find("larger than 1 MB"), std::string::npos) << message;
  }
  // The checks in the catch block are EXPECTs, which do not leave the function, so this line is
  // reached even when one of them fails.
  QImageReader::setAllocationLimit(previous);
}

// A limit set lower than the bound on pictures holds for every decoder: at 1 MB a
// 400 x 400 picture (625 KB as RGBA) is read and a 520 x 520 one (1056 KB) refused.
TEST(PictureReader, AllocationLimitHoldsForEveryDecoder) {
  const test::TempFolder folder;
  const int previous = QImageReader::allocationLimit();
  for (const char* format : {"PNG", "JPEG", "BMP"}) {
    for (const int side : {400, 520}) {
      const std::string path = folder.file(std::to_string(side) + "." + format);
      QImage image(side, side, QImage::Format_RGB32);
      image.fill(QColor(10, 20, 30));
      save(image, path, format);
      // Lowered only around the read: the picture is made and saved under the usual limit, and the
      // limit is restored before the next round saves its own.
      QImageReader::setAllocationLimit(1);
      try {
        // Serves both sizes: should the 520 picture be read after all, its width is not 400 and
        // the check fails.
        EXPECT_EQ(PictureReader().read(path)->pixels.width(), 400) << path;
      } catch (const Error& error) {
        const std::string message = error.what();
        // The counterpart for errors: a refusal of the 400 picture fails here.
        EXPECT_EQ(side, 520) << message;
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find("too large"), std::string::npos) << message;
      }
      QImageReader::setAllocationLimit(previous);
    }
  }
}

// Without a lower limit, pictures up to the bound of about 179 megapixels decode: headers
// that announce one pixel more are refused before anything is allocated.
TEST(PictureReader, RefusesHeadersPastThePixelBound) {
  // The sides below are chosen to fit this exact value, so a change of the bound stops the test
  // here instead of leaving it to check the wrong sizes.
  ASSERT_EQ(kMaxPicturePixels, 178'956'970);
  const int width = 13'378;
  const int height = 13'377;  // 13378 x 13377 is just past the bound, 13377 x 13377 within it
  // 13378 x 13377 is 178,957,506, which is 536 pixels over the bound, while 13377 x 13377 is
  // 178,944,129, or 12,841 under it.
  ASSERT_GT(qint64{width} * height, kMaxPicturePixels);
  ASSERT_LE(qint64{height} * height, kMaxPicturePixels);
  std::string ihdr;
  for (const int side : {width, height}) {
    for (const int shift : {24, 16, 8, 0}) {
      // Width first, then height, each as four bytes with the highest first: 13378 is 0x3442 and
      // gives 00 00 34 42.
      ihdr += static_cast<char>((side >> shift) & 0xFF);
    }
  }
  // Completes the 13 bytes of IHDR: depth 8, colour type 6 (RGBA), then zeros for compression,
  // filter and no interlacing.
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr) +
                          png_chunk("IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9));
  // A baseline frame header (8 bits, height, width, one component), then a scan header.
  const std::string jpeg =
      std::string("\xFF\xD8\xFF\xC0\x00\x0B\x08", 7) + static_cast<char>(height >> 8) +
      static_cast<char>(height & 0xFF) + static_cast<char>(width >> 8) +
      static_cast<char>(width & 0xFF) +
      std::string("\x01\x01\x11\x00\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 14);
  for (const auto& [name, bytes] : {std::pair{"huge.png", png}, std::pair{"huge.jpg", jpeg}}) {
    try {
      // Called directly on bytes in memory, with no file involved, so the refusal has to come from
      // decoding and not from a check on the file.
      decode_picture(QByteArray::fromStdString(bytes), name);
      ADD_FAILURE() << name << " was decoded";
    } catch (const Error& error) {
      EXPECT_NE(std::string(error.what()).find("too large"), std::string::npos) << error.what();
    }
  }
}

TEST(PictureReader, FileWithoutReadPermissionFails) {
  // Root bypasses permission bits, so the read would succeed and the test would fail for no fault
  // of the reader.
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root reads files whatever their permissions";
  }
  const test::TempFolder folder;
  const std::string path = folder.file("locked.png");
  save(filled(QImage::Format_RGB32, [](int x, int y) { return QColor(x, y, 0); }), path);
  // The permissions go only after the picture is saved. The file itself is valid, so the missing
  // permission is the one reason left for read() to fail.
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  try {
    PictureReader().read(path);
    ADD_FAILURE() << "a file without read permission was read";
  } catch (const Error& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find(path), std::string::npos) << message;
    // Without its first letter the word matches in either case, "Permission" or "permission".
    EXPECT_NE(message.find("ermission"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace zev::io
