// zev-render as a user runs it: a design file in, PNG files out, exit status 0, 1 or 2.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/bmp_files.h"
#include "support/pixel_checks.h"
#include "tool_run.h"

namespace zev::test {
namespace {

using render::Rgba;

Rgba pixel_at(const QImage& rgba, int x, int y) {
  const uchar* p = rgba.constScanLine(y) + 4 * x;
  return {p[0], p[1], p[2], p[3]};
}

// The default design: around the column centres 42, 128 and 214 a stripe of width 40
// covers 41 columns (centre - 20 to centre + 20) and every row, since its rectangle runs
// from row -2 to 258. Its border of 3 shows as three columns on each side and, of the top
// border rows -2 to 0, as row 0 alone; the bottom border lies entirely below the image.
Rgba default_design_pixel(int x, int y, int columns) {
  constexpr std::array<int, 3> centres{42, 128, 214};
  for (int c = 0; c < columns; ++c) {
    const int left = centres[static_cast<std::size_t>(c)] - 20;
    const int right = centres[static_cast<std::size_t>(c)] + 20;
    if (x >= left && x <= right) {
      return (y == 0 || x <= left + 2 || x >= right - 2) ? kBlack : kRed;
    }
  }
  return kWhite;
}

::testing::AssertionResult shows_default_design(const QString& path, int columns) {
  const QImage image = read_rgba(path);
  if (image.width() != 256 || image.height() != 256) {
    return ::testing::AssertionFailure()
           << path.toStdString() << " measures " << image.width() << " x " << image.height();
  }
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const Rgba want = default_design_pixel(x, y, columns);
      if (pixel_at(image, x, y) != want) {
        return ::testing::AssertionFailure()
               << path.toStdString() << " at (" << x << ", " << y << "): got "
               << pixel_at(image, x, y) << ", expected " << want;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

std::uint32_t big_endian(const QByteArray& bytes, qsizetype at) {
  std::uint32_t value = 0;
  for (qsizetype i = 0; i < 4; ++i) {
    value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  }
  return value;
}

void put_big_endian(QByteArray& out, std::uint32_t value) {
  for (const int shift : {24, 16, 8, 0}) {
    out += static_cast<char>((value >> shift) & 0xFFU);
  }
}

QByteArray png_chunk(const char* type, const QByteArray& data) {
  QByteArray chunk;
  put_big_endian(chunk, static_cast<std::uint32_t>(data.size()));
  chunk += QByteArray(type) + data;
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.constData() + 4),
                         static_cast<uInt>(chunk.size() - 4));
  put_big_endian(chunk, static_cast<std::uint32_t>(crc));
  return chunk;
}

// A grey, opaque RGBA PNG of any size, compressed row by row so that the test never
// holds the whole picture.
QByteArray flat_png(int width, int height) {
  QByteArray header;
  put_big_endian(header, static_cast<std::uint32_t>(width));
  put_big_endian(header, static_cast<std::uint32_t>(height));
  header += QByteArray("\x08\x06\x00\x00\x00", 5);
  QByteArray row(1 + 4 * width, '\x80');
  row[0] = 0;  // no filter
  z_stream stream{};
  deflateInit(&stream, 9);
  QByteArray compressed;
  std::vector<Bytef> out(1 << 16);
  for (int y = 0; y < height; ++y) {
    stream.next_in = reinterpret_cast<Bytef*>(row.data());
    stream.avail_in = static_cast<uInt>(row.size());
    const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      deflate(&stream, flush);
      compressed.append(reinterpret_cast<const char*>(out.data()),
                        static_cast<qsizetype>(out.size() - stream.avail_out));
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) +
         png_chunk("IDAT", compressed) + png_chunk("IEND", {});
}

// The PNG holds IHDR, IDAT and IEND only, and IHDR says 256 x 256, 8 bits, colour type 6
// (RGBA), compression 0, filter 0, not interlaced.
void expect_plain_rgba_png(const QString& path) {
  const QByteArray bytes = read_file(path);
  ASSERT_TRUE(bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8))) << path.toStdString();
  std::vector<std::string> chunks;
  for (qsizetype at = 8; at + 8 <= bytes.size();) {
    const std::uint32_t length = big_endian(bytes, at);
    const std::string type = bytes.mid(at + 4, 4).toStdString();
    if (type == "IHDR") {
      ASSERT_EQ(length, 13u);
      EXPECT_EQ(big_endian(bytes, at + 8), 256u);
      EXPECT_EQ(big_endian(bytes, at + 12), 256u);
      const QByteArray rest = bytes.mid(at + 16, 5);
      EXPECT_EQ(rest, QByteArray("\x08\x06\x00\x00\x00", 5)) << "depth, colour type, "
                                                                "compression, filter, interlace";
    }
    if (chunks.empty() || chunks.back() != type) {
      chunks.push_back(type);
    }
    at += 12 + static_cast<qsizetype>(length);
  }
  EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"})) << path.toStdString();
}

class ZevRender : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QString path(const QString& name) const { return dir.filePath(name); }
  void write_design(const QByteArray& json, const QString& name = "design.json") {
    write_file(path(name), json);
  }
  ToolRun run(const QStringList& args, const ToolSetUp& set_up = {}) {
    return run_zev_render(args, dir.path(), set_up);
  }

  QTemporaryDir dir;
};

TEST_F(ZevRender, DefaultDesignRendersStripesBordersAndWhite) {
  write_design("{}");
  for (int columns = 1; columns <= 3; ++columns) {
    const QString out = QString("out%1.png").arg(columns);
    const ToolRun result =
        run({"design.json", "--columns", QString::number(columns), "--out", out});
    ASSERT_EQ(result.exit_code, 0) << result.error_output;
    EXPECT_TRUE(shows_default_design(path(out), columns));
    expect_plain_rgba_png(path(out));
  }
}

TEST_F(ZevRender, SetWritesThreeFiles) {
  write_design("{}");
  const ToolRun result = run({"design.json", "--set", "Eagle"});
  ASSERT_EQ(result.exit_code, 0) << result.error_output;
  EXPECT_EQ(files_in(dir.path(), {"design.json"}),
            (QStringList{"Eagle_1.png", "Eagle_2.png", "Eagle_3.png"}));
  for (int columns = 1; columns <= 3; ++columns) {
    const QString file = path(QString("Eagle_%1.png").arg(columns));
    EXPECT_TRUE(shows_default_design(file, columns));
    expect_plain_rgba_png(file);
  }
}

// Each refused design names its key; nothing is written and the exit status is 2.
TEST_F(ZevRender, RefusesMalformedDesignsNamingTheKey) {
  const struct {
    const char* json;
    const char* named;
  } cases[] = {
      {R"({"stripe_widht": 40})", "stripe_widht"},
      {R"({"stripe_width": 3.5})", "stripe_width"},
      {R"({"stripe_width": true})", "stripe_width"},
      {R"({"stripe_width": "40"})", "stripe_width"},
      {R"({"stripe_width": 87})", "stripe_width"},
      {R"({"stripe_height": -1})", "stripe_height"},
      {R"({"shape_size": 9})", "shape_size"},
      {R"({"wear_intensity": 101})", "wear_intensity"},
      {R"({"use_bg_image": 1})", "use_bg_image"},
      {R"({"retain_aspect_ratio": "true"})", "retain_aspect_ratio"},
      {R"({"stripe_color": "#12345"})", "stripe_color"},
      {R"({"bg_color": "#12345G"})", "bg_color"},
      {R"({"shape_color": "blue"})", "shape_color"},
      {R"({"shape_border_color": "#0000FF00"})", "shape_border_color"},
      {R"({"stripe_border_color": 255})", "stripe_border_color"},
      {R"({"shape_type": "Triangle"})", "shape_type"},
      {R"({"shape_type": "circle"})", "shape_type"},
      {R"({"shape_type": "9-Point Star"})", "shape_type"},
      {R"({"shape_type": null})", "shape_type"},
      {R"({"bg_image_path": 5})", "bg_image_path"},
      {R"({"texture_image_path": false})", "texture_image_path"},
      {R"([{"stripe_width": 40}])", "design.json"},
      {R"("stripe_width")", "design.json"},
      {R"({"stripe_width": 40)", "design.json"},
      {"", "design.json"},
  };
  for (const auto& c : cases) {
    write_design(c.json);
    const ToolRun single = run({"design.json", "--columns", "1", "--out", "out.png"});
    const ToolRun set = run({"design.json", "--set", "S"});
    for (const ToolRun& result : {single, set}) {
      EXPECT_EQ(result.exit_code, 2) << c.json;
      EXPECT_NE(result.error_output.find(c.named), std::string::npos)
          << c.json << " gave: " << result.error_output;
    }
    EXPECT_EQ(files_in(dir.path(), {"design.json"}), QStringList{}) << c.json;
  }
}

TEST_F(ZevRender, BadUsageExitsWithTwo) {
  write_design("{}");
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
  const struct {
    QStringList args;
    const char* says;
  } cases[] = {
      {{}, "usage"},
      {{"design.json"}, "usage"},
      {{"design.json", "--columns", "1"}, "usage"},
      {{"design.json", "--out", "out.png"}, "usage"},
      {{"design.json", "--columns", "0", "--out", "out.png"}, "usage"},
      {{"design.json", "--columns", "4", "--out", "out.png"}, "usage"},
      {{"design.json", "--columns", "one", "--out", "out.png"}, "usage"},
      {{"design.json", "--columns", "1", "--out", "out.png", "--set", "S"}, "usage"},
      {{"design.json", "--set"}, "usage"},
      {{"design.json", "--colour", "1"}, "usage"},
      {{"design.json", "other.json", "--set", "S"}, "usage"},
      {{"design.json", "--set", "sub/dir"}, "may not hold"},
      {{"design.json", "--set", "../escaped"}, "may not hold"},
      {{"design.json", "--set", "a:b"}, "may not hold"},
      {{"missing.json", "--set", "S"}, "missing.json"},
      {{"folder", "--set", "S"}, "folder"},
  };
  for (const auto& c : cases) {
    const ToolRun result = run(c.args);
    const std::string args = c.args.join(' ').toStdString();
    EXPECT_EQ(result.exit_code, 2) << args;
    EXPECT_NE(result.error_output.find(c.says), std::string::npos)
        << args << " gave: " << result.error_output;
    EXPECT_EQ(files_in(dir.path(), {"design.json"}), QStringList{}) << args;
  }
}

// A design file must be a regular file of at most 1 MB: a FIFO would block the reader
// and /dev/zero would never end. Each is refused at once with status 2, naming the file.
TEST_F(ZevRender, RefusesDesignFilesThatAreNotRegularFilesOrTooLarge) {
  ASSERT_EQ(::mkfifo(path("pipe.json").toLocal8Bit().constData(), 0600), 0);
  QByteArray padded = "{}";
  padded += QByteArray((1 << 20) - padded.size(), ' ');
  write_file(path("largest.json"), padded);
  write_file(path("too_large.json"), padded + " ");
  const struct {
    QString design;
    const char* says;
  } cases[] = {
      {"pipe.json", "named pipe"},
      {"/dev/zero", "device"},
      {"too_large.json", "larger than 1 MB"},
  };
  const QStringList inputs{"pipe.json", "largest.json", "too_large.json"};
  for (const auto& c : cases) {
    const ToolRun result = run({c.design, "--columns", "1", "--out", "out.png"});
    EXPECT_EQ(result.exit_code, 2) << c.design.toStdString();
    EXPECT_NE(result.error_output.find(c.design.toStdString()), std::string::npos)
        << result.error_output;
    EXPECT_NE(result.error_output.find(c.says), std::string::npos) << result.error_output;
    EXPECT_EQ(files_in(dir.path(), inputs), QStringList{}) << c.design.toStdString();
  }
  const ToolRun largest = run({"largest.json", "--columns", "1", "--out", "out.png"});
  EXPECT_EQ(largest.exit_code, 0) << largest.error_output;
  EXPECT_TRUE(shows_default_design(path("out.png"), 1));
}

// Pictures whose data ends early, in every picture slot, give the same files whatever the
// heap held before (MALLOC_PERTURB_ fills freed and new memory with a pattern); a picture
// that is refused gives the same message.
TEST_F(ZevRender, OutputDoesNotDependOnWhatTheHeapHeld) {
  write_file(path("cut_24.bmp"), truncated_rgb_bmp(24, kSide / 4));
  write_file(path("cut_32.bmp"), truncated_rgb_bmp(32, kSide / 4));
  write_file(path("rle_cut.bmp"), rle8_bmp(3, {}));
  write_file(path("rle_short.bmp"), rle8_bmp(5, QByteArray("\x00\x01", 2)));
  write_file(path("refused.png"), QByteArray("\x89PNG\r\n\x1a\n", 8));
  write_design(R"({"use_bg_image": true, "bg_image_path": "rle_cut.bmp",
                   "use_stripe_image": true, "stripe_image_path": "cut_24.bmp",
                   "enable_image": true, "shape_image_path": "cut_32.bmp",
                   "apply_dirt_effect": true, "texture_image_path": "rle_short.bmp",
                   "apply_wear_effect_var": true, "wear_texture_path": "cut_32.bmp"})");
  write_design(R"({"use_bg_image": true, "bg_image_path": "refused.png"})", "refused.json");
  std::vector<QByteArray> first;
  std::string first_refusal;
  for (const char* perturb : {"0", "85", "170"}) {
    const ToolSetUp set_up{{QString("MALLOC_PERTURB_=") + perturb}, {}, {}};
    const ToolRun result = run({"design.json", "--set", "S"}, set_up);
    ASSERT_EQ(result.exit_code, 0) << result.error_output;
    std::vector<QByteArray> files;
    for (int columns = 1; columns <= 3; ++columns) {
      files.push_back(read_file(path(QString("S_%1.png").arg(columns))));
    }
    const ToolRun refused = run({"refused.json", "--columns", "1", "--out", "R.png"}, set_up);
    EXPECT_EQ(refused.exit_code, 1) << refused.error_output;
    EXPECT_FALSE(QFile::exists(path("R.png")));
    if (first.empty()) {
      first = files;
      first_refusal = refused.error_output;
      continue;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_TRUE(files[i] == first[i])
          << "S_" << i + 1 << ".png differs under MALLOC_PERTURB_=" << perturb;
    }
    EXPECT_EQ(refused.error_output, first_refusal) << "MALLOC_PERTURB_=" << perturb;
  }
}

// The output file must be a regular file or a new name: a device or a FIFO is refused
// before anything is written (and stays what it was), a symlink is followed.
TEST_F(ZevRender, WritesThroughSymlinksAndRefusesSpecialFiles) {
  write_design("{}");
  ASSERT_EQ(::mkfifo(path("pipe.png").toLocal8Bit().constData(), 0600), 0);
  ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
  ASSERT_TRUE(QFile::link("real/out.png", path("link.png")));
  for (const QString& out : {QString("/dev/null"), path("pipe.png")}) {
    const ToolRun result = run({"design.json", "--columns", "1", "--out", out});
    EXPECT_EQ(result.exit_code, 1) << out.toStdString();
    EXPECT_NE(result.error_output.find(out.toStdString()), std::string::npos)
        << result.error_output;
  }
  EXPECT_EQ(std::filesystem::status("/dev/null").type(), std::filesystem::file_type::character);
  EXPECT_EQ(std::filesystem::status(path("pipe.png").toStdString()).type(),
            std::filesystem::file_type::fifo);
  const ToolRun linked = run({"design.json", "--columns", "2", "--out", "link.png"});
  ASSERT_EQ(linked.exit_code, 0) << linked.error_output;
  EXPECT_TRUE(QFileInfo(path("link.png")).isSymLink());
  EXPECT_TRUE(shows_default_design(path("real/out.png"), 2));
}

// Running out of memory is a failure like any other: status 1 and one line naming the
// picture, not an abort. The address space is limited so that the program starts but
// cannot hold the decoded picture, which is well within the bound on pictures.
TEST_F(ZevRender, RunningOutOfMemoryEndsWithStatusOne) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit in a limited address space";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || \
    __has_feature(thread_sanitizer)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit in a limited address space";
#endif
#endif
  const int side = 5792;  // 134 MB decoded: within the bound on pictures, not the address space
  write_file(path("big.png"), flat_png(side, side));
  write_design(R"({"use_bg_image": true, "bg_image_path": "big.png"})");
  ToolSetUp set_up;
  set_up.in_child = [] {
    const rlim_t bytes = rlim_t{160} << 20;
    const rlimit address_space{bytes, bytes};
    ::setrlimit(RLIMIT_AS, &address_space);
  };
  const ToolRun result = run({"design.json", "--columns", "1", "--out", "out.png"}, set_up);
  EXPECT_EQ(result.exit_code, 1) << result.error_output;
  EXPECT_NE(result.error_output.find("big.png"), std::string::npos) << result.error_output;
  EXPECT_NE(result.error_output.find("memory"), std::string::npos) << result.error_output;
  EXPECT_EQ(std::count(result.error_output.begin(), result.error_output.end(), '\n'), 1)
      << result.error_output;
  EXPECT_FALSE(QFile::exists(path("out.png")));
}

// A background image path that names a directory counts (it exists) but cannot be read.
TEST_F(ZevRender, RenderFailureExitsWithOneAndWritesNothing) {
  ASSERT_TRUE(QDir(dir.path()).mkdir("not-a-picture"));
  write_design(R"({"use_bg_image": true, "bg_image_path": "not-a-picture"})");
  const QStringList runs[] = {{"design.json", "--columns", "2", "--out", "out.png"},
                              {"design.json", "--set", "S"}};
  for (const QStringList& args : runs) {
    const ToolRun result = run(args);
    EXPECT_EQ(result.exit_code, 1) << args.join(' ').toStdString();
    EXPECT_NE(result.error_output.find("not-a-picture"), std::string::npos) << result.error_output;
    EXPECT_EQ(files_in(dir.path(), {"design.json"}), QStringList{});
  }
}

// Image paths are taken relative to the design file's folder, not to the working
// directory: the green background lies beside the design file.
TEST_F(ZevRender, RelativeImagePathsResolveAgainstTheDesignFilesFolder) {
  QImage green(256, 256, QImage::Format_RGBA8888);
  green.fill(QColor(0, 255, 0));
  ASSERT_TRUE(QDir(dir.path()).mkdir("designs"));
  ASSERT_TRUE(green.save(path("designs/green.png")));
  write_file(path("green.png"), "not a picture");  // would fail if taken from here
  write_design(R"({"use_bg_image": true, "bg_image_path": "green.png"})", "designs/d.json");
  const ToolRun result = run({"designs/d.json", "--columns", "1", "--out", "out.png"});
  ASSERT_EQ(result.exit_code, 0) << result.error_output;
  const QImage image = read_rgba(path("out.png"));
  EXPECT_EQ(pixel_at(image, 0, 0), kGreen);
  EXPECT_EQ(pixel_at(image, 255, 255), kGreen);
  EXPECT_EQ(pixel_at(image, 42, 128), kRed);
}

// A background picture that exists but cannot be reached fails the render with its
// reason, on one line that quotes the path with escapes; one that names nothing falls
// back to the background colour.
TEST_F(ZevRender, UnreachablePictureFailsWhereAMissingOneFallsBack) {
  ASSERT_TRUE(QFile::link(path("loop_b.png"), path("loop_a.png")));
  ASSERT_TRUE(QFile::link(path("loop_a.png"), path("loop_b.png")));
  ASSERT_TRUE(QDir(dir.path()).mkdir("new\nline"));
  QImage green(8, 8, QImage::Format_RGBA8888);
  green.fill(QColor(0, 255, 0));
  ASSERT_TRUE(green.save(path("green.png")));
  QString too_long = dir.path();
  while (too_long.size() <= 4100) {
    too_long += "/.";
  }
  const struct {
    QString picture;
    int exit_code;
    std::string reason;
  } cases[] = {
      {"loop_a.png", 1, "symbolic links"}, {too_long + "/green.png", 1, "too long"},
      {"new\nline", 1, R"(new\nline")"},   {"missing.png", 0, ""},
      {"missing/green.png", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    QJsonObject design{{"use_bg_image", true}, {"bg_image_path", c.picture}};
    write_design(QJsonDocument(design).toJson());
    QFile::remove(path("out.png"));
    const ToolRun result = run({"design.json", "--columns", "1", "--out", "out.png"});
    EXPECT_EQ(result.exit_code, c.exit_code) << result.error_output;
    if (c.exit_code == 0) {
      EXPECT_EQ(pixel_at(read_rgba(path("out.png")), 0, 0), kWhite);
      continue;
    }
    EXPECT_NE(result.error_output.find(c.reason), std::string::npos) << result.error_output;
    EXPECT_EQ(result.error_output.find('\n'), result.error_output.size() - 1)
        << result.error_output;
    EXPECT_FALSE(QFile::exists(path("out.png")));
  }
}

}  // namespace
}  // namespace zev::test
