// zev-render under the limits a shared machine sets: no thread can be started (a task
// limit) or the address space is small. Every picture still ends in a picture or one line
// of error, within the harness's time limit: nothing waits for a thread that never came.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tool_run.h"

namespace zev::test {
namespace {

constexpr uid_t kNobody = 65534;

QByteArray saved(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(QImageWriter(&buffer, format).write(image)) << format;
  return bytes;
}

QImage indexed_picture(int width, int height, QImage::Format format) {
  QImage image(width, height, format);
  image.setColorCount(2);
  image.setColor(0, qRgb(10, 200, 30));
  image.setColor(1, qRgb(250, 20, 90));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.setPixel(x, y, static_cast<uint>((x / 7 + y / 5) % 2));
    }
  }
  return image;
}

// A GIF whose screen of `side` x `side` pixels holds one frame of one pixel.
QByteArray gif_screen(std::uint16_t side) {
  QByteArray out("GIF89a");
  for (int i = 0; i < 2; ++i) {
    out += static_cast<char>(side & 0xFF);
    out += static_cast<char>(side >> 8);
  }
  out += QByteArray::fromHex(
      "800000"
      "ff0000"
      "0000ff");  // two colours, background 0
  out += QByteArray::fromHex(
      "2c"
      "00000000"
      "01000100"
      "00");
  out += QByteArray::fromHex(
      "02"
      "02"
      "4401"
      "00"
      "3b");  // clear, index 0, end
  return out;
}

// A 16-bit binary PPM of `side` x `side` pixels.
QByteArray ppm16(int side) {
  QByteArray out = "P6\n" + QByteArray::number(side) + " " + QByteArray::number(side) + "\n65535\n";
  for (int i = 0; i < side * side * 3; ++i) {
    out += static_cast<char>(i % 251);
    out += static_cast<char>(i % 241);
  }
  return out;
}

struct Picture {
  const char* name;
  QByteArray bytes;
};

// Each is large enough that Qt would split its conversion to RGBA over threads (the wide
// one, two rows of 100,000 pixels, into two pieces).
std::vector<Picture> pictures() {
  return {
      {"indexed.bmp", saved(indexed_picture(2000, 2000, QImage::Format_Indexed8), "BMP")},
      {"rgb.bmp", saved(indexed_picture(2000, 2000, QImage::Format_Indexed8)
                            .convertToFormat(QImage::Format_RGB32),
                        "BMP")},
      {"wide.bmp", saved(indexed_picture(100000, 2, QImage::Format_Indexed8), "BMP")},
      {"mono.xbm", saved(indexed_picture(2000, 2000, QImage::Format_Mono), "XBM")},
      {"grey.pgm", saved(indexed_picture(1000, 1000, QImage::Format_Indexed8)
                             .convertToFormat(QImage::Format_Grayscale8),
                         "PGM")},
      {"deep.ppm", ppm16(600)},
      {"screen.gif", gif_screen(2000)},
  };
}

bool under_a_sanitizer() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || \
    __has_feature(thread_sanitizer)
  return true;
#endif
#endif
  return false;
}

// No thread can start: RLIMIT_NPROC counts the user's tasks, and root is exempt, so the
// child becomes the user nobody first when it is root.
void without_threads() {
  if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
    ::_exit(120);
  }
  const rlimit one{1, 1};
  ::setrlimit(RLIMIT_NPROC, &one);
  // The leak check at exit runs on a thread of its own.
  if (under_a_sanitizer()) {
    const char* options = std::getenv("ASAN_OPTIONS");
    ::setenv("ASAN_OPTIONS",
             (std::string(options != nullptr ? options : "") + ":detect_leaks=0").c_str(), 1);
  }
}

void small_address_space() {
  const rlim_t bytes = rlim_t{1} << 30;
  const rlimit limit{bytes, bytes};
  ::setrlimit(RLIMIT_AS, &limit);
}

TEST(ZevRenderUnderLimits, EveryPictureEndsWithoutThreadsOrMuchAddressSpace) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The user nobody reads the design and its pictures.
  ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ExeOwner | QFile::ReadOther |
                                                    QFile::WriteOther | QFile::ExeOther));
  // A copy of the program beside them, as the build directory may lie where nobody cannot
  // reach it (a private temporary folder).
  const QString program = dir.filePath("zev-render");
  ASSERT_TRUE(QFile::copy(QStringLiteral(ZEV_TEST_BIN_DIR) + "/zev-render", program));
  ASSERT_TRUE(QFile::setPermissions(
      program, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
  struct Limit {
    const char* name;
    void (*in_child)();
  };
  std::vector<Limit> limits{{"no thread", without_threads}};
  if (!under_a_sanitizer()) {  // a sanitizer's shadow memory needs the address space
    limits.push_back({"1 GB of address space", small_address_space});
  }
  for (const Picture& picture : pictures()) {
    write_file(dir.filePath(picture.name), picture.bytes);
    ASSERT_TRUE(
        QFile::setPermissions(dir.filePath(picture.name), QFile::ReadOwner | QFile::ReadOther));
    const QString design = QString(picture.name) + ".json";
    write_file(dir.filePath(design),
               QByteArray(R"({"use_bg_image": true, "bg_image_path": ")") + picture.name + "\"}");
    ASSERT_TRUE(QFile::setPermissions(dir.filePath(design), QFile::ReadOwner | QFile::ReadOther));
    for (const Limit& limit : limits) {
      SCOPED_TRACE(std::string(picture.name) + " with " + limit.name);
      ToolSetUp set_up;
      set_up.in_child = limit.in_child;
      set_up.program = program;
      const ToolRun result =
          run_zev_render({design, "--columns", "1", "--out", "out.png"}, dir.path(), set_up);
      EXPECT_EQ(result.exit_code, 0) << result.error_output;
    }
  }
}

// A GIF within the bound on pictures whose screen does not fit in the address space says
// so, rather than that the file is damaged.
TEST(ZevRenderUnderLimits, GifThatRunsOutOfMemorySaysSo) {
  if (under_a_sanitizer()) {
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit in a limited address space";
  }
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  write_file(dir.filePath("screen.gif"), gif_screen(9000));  // 324 MB decoded
  write_file(dir.filePath("design.json"),
             R"({"use_bg_image": true, "bg_image_path": "screen.gif"})");
  ToolSetUp set_up;
  set_up.in_child = [] {
    const rlim_t bytes = rlim_t{200} << 20;
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_AS, &limit);
  };
  const ToolRun result =
      run_zev_render({"design.json", "--columns", "1", "--out", "out.png"}, dir.path(), set_up);
  EXPECT_EQ(result.exit_code, 1) << result.error_output;
  EXPECT_NE(result.error_output.find("screen.gif\": not enough memory"), std::string::npos)
      << result.error_output;
}

}  // namespace
}  // namespace zev::test
