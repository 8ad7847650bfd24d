// The PNG writer: RGBA, 8 bits, no ancillary chunks, written whole or not at all.

#include "io/png_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/picture_reader.h"
#include "base/error.h"
#include "support/fake_pictures.h"
#include "support/pixel_checks.h"
#include "support/temp_folder.h"

namespace zev::io {
namespace {

using render::Raster;
using render::Rgba;

// Reads in binary mode, so every byte arrives unchanged. A file that cannot be opened gives an
// empty string, not a failure.
std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds the number from four bytes, most significant first: 00 00 00 25 gives 37. The caller must
// make sure that at + 4 lies within the string, since the index is not checked.
std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    // The cast matters where char is signed: a byte such as 0x89 would otherwise widen to a
    // negative number and set all the higher bits of the value.
    value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  }
  return value;
}

// The CRC-32 that PNG chunks carry, over type and data.
std::uint32_t crc32(const std::string& bytes, std::size_t from, std::size_t count) {
  // Worked out bit by bit, with the register starting at all ones and inverted at the end,
  // independently of zlib's function of the same name, which this one hides inside the namespace.
  std::uint32_t crc = 0xFFFFFFFFU;
  for (std::size_t i = from; i < from + count; ++i) {
    crc ^= static_cast<std::uint8_t>(bytes[i]);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1U) != 0 ? 0xEDB88320U ^ (crc >> 1) : crc >> 1;
    }
  }
  return crc ^ 0xFFFFFFFFU;
}

struct Chunk {
  std::string type;
  std::string data;
};

// Walks the chunk list after the signature, checking each chunk's CRC.
std::vector<Chunk> chunks_of(const std::string& file) {
  const std::string signature("\x89PNG\r\n\x1a\n", 8);
  EXPECT_EQ(file.substr(0, 8), signature);
  std::vector<Chunk> chunks;
  std::size_t at = 8;
  // Twelve bytes is the smallest chunk: length, type and CRC of four bytes each, with no data, as
  // in IEND.
  while (at + 12 <= file.size()) {
    const std::uint32_t length = big_endian(file, at);
    EXPECT_LE(at + 12 + length, file.size()) << "chunk runs past the end";
    // EXPECT_LE only records the failure and goes on, so the loop has to stop here before the CRC
    // is read past the end of the string.
    if (at + 12 + length > file.size()) {
      break;
    }
    Chunk chunk{file.substr(at + 4, 4), file.substr(at + 8, length)};
    // The CRC covers type and data but not the length field. For the header chunk at 8 with 13
    // data bytes, it runs over the 17 bytes from 12 and is stored at 29; the next chunk starts at
    // 33.
    EXPECT_EQ(big_endian(file, at + 8 + length), crc32(file, at + 4, length + 4))
        << "bad CRC in " << chunk.type;
    chunks.push_back(std::move(chunk));
    at += 12 + length;
  }
  EXPECT_EQ(at, file.size()) << "bytes after the last chunk";
  return chunks;
}

// Each pixel takes its four channels from one 32-bit draw, alpha included. A seed gives the same
// picture on every run, and such noise hardly compresses, which the file size limit test relies
// on.
Raster noisy(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  Raster out(width, height);
  for (Rgba& p : out.pixels()) {
    const auto v = random();
    p = Rgba{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
             static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  }
  return out;
}

TEST(WritePng, WritesOnlyHeaderDataAndEndChunks) {
  const test::TempFolder folder;
  const std::string path = folder.file("set_1.png");
  write_png(noisy(37, 21, 1), path);
  const std::vector<Chunk> chunks = chunks_of(read_bytes(path));
  // Stops the test before front() and back() are called on a list that may be empty; header, data
  // and end make at least three chunks.
  ASSERT_GE(chunks.size(), 3U);
  EXPECT_EQ(chunks.front().type, "IHDR");
  EXPECT_EQ(chunks.back().type, "IEND");
  EXPECT_TRUE(chunks.back().data.empty());
  for (std::size_t i = 1; i + 1 < chunks.size(); ++i) {
    EXPECT_EQ(chunks[i].type, "IDAT") << "chunk " << i;
  }
  const std::string& header = chunks.front().data;
  ASSERT_EQ(header.size(), 13U);
  EXPECT_EQ(big_endian(header, 0), 37U);  // width
  EXPECT_EQ(big_endian(header, 4), 21U);  // height
  EXPECT_EQ(header[8], 8);                // bit depth
  EXPECT_EQ(header[9], 6);                // colour type: RGBA
  EXPECT_EQ(header[10], 0);               // compression
  EXPECT_EQ(header[11], 0);               // filter method
  EXPECT_EQ(header[12], 0);               // interlace: none
}

// Rows are filtered only with None, Sub or Up, which the DDS script undoes fastest, even
// in a smooth picture where Average or Paeth would compress better.
TEST(WritePng, FiltersRowsOnlyWithNoneSubOrUp) {
  const test::TempFolder folder;
  const std::string path = folder.file("smooth.png");
  constexpr int kSide = 64;
  Raster image(kSide, kSide);
  std::mt19937 random(3);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const auto wobble = static_cast<int>(random() % 3);
      // The casts wrap modulo 256: at x = y = 63 with a wobble of 2, red is 317 and becomes 61; at
      // x = 63, y = 0, blue is -63 and becomes 193.
      image.at(x, y) = Rgba{static_cast<std::uint8_t>(3 * x + 2 * y + wobble),
                            static_cast<std::uint8_t>(x * y / 16 + wobble),
                            static_cast<std::uint8_t>(4 * y - x), 255};
    }
  }
  write_png(image, path);
  // The IDAT chunks together carry one zlib stream that may be cut anywhere, so their data is
  // joined in file order before it is decompressed.
  std::string compressed;
  for (const Chunk& chunk : chunks_of(read_bytes(path))) {
    if (chunk.type == "IDAT") {
      compressed += chunk.data;
    }
  }
  // Each decompressed row is one filter byte followed by four bytes per pixel: 257 bytes here,
  // 16448 for the picture.
  const std::size_t stride = 1 + 4 * kSide;
  std::vector<unsigned char> raw(stride * kSide);
  // Goes in as the room in the buffer and comes back as the bytes written. Too much data makes
  // uncompress fail; too little shows in the length check after it.
  uLongf length = static_cast<uLongf>(raw.size());
  ASSERT_EQ(uncompress(raw.data(), &length, reinterpret_cast<const Bytef*>(compressed.data()),
                       static_cast<uLong>(compressed.size())),
            Z_OK);
  ASSERT_EQ(length, raw.size());
  for (int y = 0; y < kSide; ++y) {
    // The filter byte opens the row: 0 is None, 1 Sub, 2 Up, while 3 and 4 are Average and Paeth.
    EXPECT_LE(raw[static_cast<std::size_t>(y) * stride], 2) << "filter of row " << y;
  }
}

// Every pixel comes back exactly, colour under alpha 0 included.
TEST(WritePng, RoundTripsEveryPixel) {
  const test::TempFolder folder;
  const std::string path = folder.file("round.png");
  Raster image = noisy(256, 256, 2);
  // Transparent pixels with a colour of their own: a writer that multiplied colour by alpha or
  // cleared hidden pixels would lose these values.
  image.at(3, 4) = Rgba{200, 100, 50, 0};
  image.at(255, 255) = Rgba{1, 2, 3, 0};
  write_png(image, path);
  const render::Picture back = *PictureReader().read(path);
  EXPECT_FALSE(back.indexed);
  ASSERT_EQ(back.pixels.width(), 256);
  ASSERT_EQ(back.pixels.height(), 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      // ASSERT rather than EXPECT, so that a broken picture reports its first wrong pixel and not
      // up to 65536 of them.
      ASSERT_EQ(back.pixels.at(x, y), image.at(x, y)) << test::where(x, y);
    }
  }
}

// A new file gets the mode of a new file (0666 less the umask); a file that is replaced
// keeps its own mode. No temporary file is left behind.
TEST(WritePng, NewFileGetsTheUmaskModeAndAReplacedFileKeepsItsMode) {
  const test::TempFolder folder;
  const std::string fresh = folder.file("Eagle_1.png");
  const std::string earlier = folder.file("Eagle_2.png");
  std::ofstream(earlier) << "an earlier export";
  // 0640 is none of the modes that the umasks below give a new file (0644, 0600, 0664), so a
  // replaced file that took a new file's mode would be noticed.
  ASSERT_EQ(::chmod(earlier.c_str(), 0640), 0);
  const auto mode_of = [](const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  };
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    // Without this, the second and third rounds would replace a file and see its kept mode instead
    // of the one from the umask.
    std::filesystem::remove(fresh);
    // The umask belongs to the whole process, so it is put back right after the two writes.
    const mode_t previous = ::umask(mask);
    write_png(Raster(4, 4, test::kRed), fresh);
    write_png(Raster(4, 4, test::kRed), earlier);
    ::umask(previous);
    EXPECT_EQ(mode_of(fresh), 0666 & ~mask) << "umask " << std::oct << mask;
    EXPECT_EQ(mode_of(earlier), 0640U) << "umask " << std::oct << mask;
  }
  EXPECT_EQ(PictureReader().read(earlier)->pixels, Raster(4, 4, test::kRed));
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"Eagle_1.png", "Eagle_2.png"}));
}

TEST(WritePng, MissingFolderFailsAndLeavesNothing) {
  const test::TempFolder folder;
  const std::string path = folder.file("no/such/folder/set_1.png");
  try {
    write_png(Raster(2, 2, test::kBlue), path);
    ADD_FAILURE() << "write into a missing folder succeeded";
  } catch (const Error& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find("does not exist"), std::string::npos) << message;
  }
  EXPECT_TRUE(folder.entries().empty());
}

// A target that is a folder fails and stays as it was; nothing is left beside it.
TEST(WritePng, TargetThatIsAFolderFails) {
  const test::TempFolder folder;
  const std::string path = folder.file("taken.png");
  std::filesystem::create_directory(path);
  // A file inside shows that the folder itself survived, not an empty one made anew under its
  // name.
  std::ofstream(folder.file("taken.png/inside")) << "kept";
  try {
    write_png(Raster(2, 2, test::kBlue), path);
    ADD_FAILURE() << "writing over a folder succeeded";
  } catch (const Error& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find("folder"), std::string::npos) << message;
  }
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_EQ(read_bytes(folder.file("taken.png/inside")), "kept");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"taken.png"});
}

// A write that breaks off half way (here: a file size limit, which also binds root)
// keeps the earlier file intact and leaves no partial file.
TEST(WritePng, FailedWriteKeepsTheEarlierFile) {
  const test::TempFolder folder;
  const std::string path = folder.file("set_2.png");
  write_png(Raster(3, 3, test::kGreen), path);
  const std::string earlier = read_bytes(path);

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
  // again without privileges.
  small.rlim_cur = 2000;
  // By default this signal ends the process when a write crosses the limit. Ignored, it lets the
  // write fail with an error instead, so it must be set before the limit and put back after it.
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The outcome is only noted here and checked once the limit is lifted, since the limit binds
  // every file the process writes, a test log included.
  bool failed = false;
  std::string message;
  try {
    write_png(noisy(256, 256, 3), path);  // about 256 KiB of noise
  } catch (const Error& error) {
    failed = true;
    message = error.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous_handler);

  EXPECT_TRUE(failed) << "the write did not fail";
  EXPECT_NE(message.find(path), std::string::npos) << message;
  EXPECT_EQ(read_bytes(path), earlier);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"set_2.png"});
}

TEST(WritePng, UnwritableFolderFailsAndKeepsTheEarlierFile) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root writes into any folder";
  }
  const test::TempFolder folder;
  const std::string path = folder.file("set_3.png");
  write_png(Raster(3, 3, test::kGreen), path);
  const std::string earlier = read_bytes(path);
  // Without write permission on the folder no entry can be created, renamed or removed in it,
  // though the earlier file itself stays writable. The mode is put back before the final checks so
  // that the folder's entries can be removed again.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
  try {
    write_png(Raster(3, 3, test::kRed), path);
    ADD_FAILURE() << "write into a read-only folder succeeded";
  } catch (const Error& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find("permission"), std::string::npos) << message;
  }
  ::chmod(folder.path().c_str(), 0755);
  EXPECT_EQ(read_bytes(path), earlier);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"set_3.png"});
}

}  // namespace
}  // namespace zev::io
