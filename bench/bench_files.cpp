/*
 * Generates the benchmarks' pictures, both as files on disk and as rasters in memory. Pixels come
 * from seeded arithmetic, so equal arguments give equal pictures. The paths of the standard set
 * sit in one file-wide optional: bench_files() fills it on first use, large_photo() puts its file
 * in the same folder, and remove_bench_files() deletes that folder and clears the optional, which
 * ends the life of the reference bench_files() returned. The BMP and RGBA PNG writers use none of
 * this state and never hold a whole picture in memory.
 */
#include "bench_files.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <vector>

#include <png.h>

#include <QImage>
#include <QString>

#include "io/png_writer.h"

namespace zev::bench {
namespace {

// xorshift32: cheap noise, the same on every run.
class Noise {
 public:
  // The added 1 keeps seed 0 from giving state 0, which xorshift would never leave.
  explicit Noise(unsigned seed) : state_(seed * 2654435761U + 1U) {}
  int next(int spread) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The remainder has 2 * spread + 1 values, centred on zero: spread 14 gives -14 to 14.
    return static_cast<int>(state_ % static_cast<std::uint32_t>(2 * spread + 1)) - spread;
  }

 private:
  std::uint32_t state_;
};

std::uint8_t clamp8(int v) {
  return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Alpha in soft blotches: two crossing waves plus noise.
int blotch(int x, int y, int width) {
  // x * s runs from 0 to 12 pi, six full waves across any width. The result stays within 38 to
  // 218, so the caller's noise of up to 20 leaves alpha between 18 and 238, neither fully clear
  // nor fully opaque.
  const double s = 12.0 * 3.14159265358979 / width;
  return static_cast<int>(128 + 90 * std::sin(x * s) * std::cos(y * s * 0.7));
}

render::Raster soft_disc(int size, unsigned seed) {
  render::Raster picture = noisy_picture(size, size, false, seed);
  const double centre = size / 2.0;
  const double radius = size * 0.4;
  const double edge = size * 0.03;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double d = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
      // Alpha falls linearly from 1 at radius - edge to 0 at radius + edge. For size 1024 the ramp
      // runs from about 379 to 440 pixels from the centre, and is one half at 409.6.
      const double alpha = std::clamp((radius + edge - d) / (2 * edge), 0.0, 1.0);
      render::Rgba& p = picture.at(x, y);
      p.a = static_cast<std::uint8_t>(std::lround(alpha * 255));
      if (p.a == 0) {
        // Drops the noisy colour under invisible pixels, so everything outside the disc is one
        // uniform value.
        p = render::Rgba{};
      }
    }
  }
  return picture;
}

void write_jpeg(const render::Raster& picture, const std::string& path) {
  QImage image(picture.width(), picture.height(), QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    // Fetched per row because QImage pads and owns its scan lines. Alpha is dropped here.
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) {
      const render::Rgba p = picture.at(x, y);
      line[x] = qRgb(p.r, p.g, p.b);
    }
  }
  if (!image.save(QString::fromStdString(path), "JPEG", 90)) {
    throw std::runtime_error("cannot write the benchmark picture " + path);
  }
}

// Empty until the whole standard set has been written, and again after removal.
std::optional<BenchFiles> made;

void put_le(std::vector<char>& out, std::uint32_t value, int bytes) {
  // Lowest byte first, whatever the machine's byte order: 54 in 4 bytes becomes 54, 0, 0, 0.
  // `bytes` must not exceed 4, the width of the value.
  for (int i = 0; i < bytes; ++i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
}

}  // namespace

void write_noisy_bmp(const std::string& path, std::uint32_t width, std::uint32_t height, int bits) {
  // BMP rows are padded to a multiple of 4 bytes: width 1 at 24 bits needs 3 bytes and takes 4.
  // The 64-bit arithmetic keeps wide rows from overflowing.
  const std::uint64_t row = (std::uint64_t{width} * static_cast<unsigned>(bits) / 8 + 3) / 4 * 4;
  const std::uint64_t size = row * height;
  std::vector<char> header = {'B', 'M'};
  // The pixels start at byte 54, after a 14-byte file header and a 40-byte info header. This field
  // has 32 bits, so the whole file must stay below 4 GiB.
  put_le(header, static_cast<std::uint32_t>(54 + size), 4);
  put_le(header, 0, 4);
  put_le(header, 54, 4);
  for (const std::uint32_t field : {40U, width, height}) {
    put_le(header, field, 4);
  }
  put_le(header, 1, 2);
  put_le(header, static_cast<std::uint32_t>(bits), 2);
  for (const std::uint32_t field : {0U, static_cast<std::uint32_t>(size), 2835U, 2835U, 0U, 0U}) {
    put_le(header, field, 4);
  }
  std::ofstream file(path, std::ios::binary);
  file.write(header.data(), static_cast<std::streamsize>(header.size()));
  std::vector<char> piece(std::size_t{1} << 20);
  std::uint32_t noise = 12345;
  for (std::uint64_t left = size; left > 0;) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
    for (std::size_t i = 0; i < count; ++i) {
      noise = noise * 1664525U + 1013904223U;
      // Takes the top byte because the low bits of such a generator repeat after short periods.
      piece[i] = static_cast<char>(noise >> 24);
    }
    file.write(piece.data(), static_cast<std::streamsize>(count));
    left -= count;
  }
}

void write_rgba_png(const std::string& path, std::uint32_t width, std::uint32_t height,
                    bool noisy) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // The null checks come first because png_jmpbuf needs a valid png. A later libpng error jumps
  // back to this setjmp, which then returns non-zero.
  if (file == nullptr || png == nullptr || info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    throw std::runtime_error("cannot write " + path);
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Noise does not compress: stored as it is, its file is as large as its pixels.
  png_set_compression_level(png, noisy ? 0 : 1);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_write_info(png, info);
  std::vector<png_byte> row(std::size_t{width} * 4);
  std::uint32_t noise = 12345;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      noise = noise * 1664525U + 1013904223U;
      for (std::uint32_t c = 0; c < 4; ++c) {
        // Without noise, 16 x 16 blocks share a value: x 40, y 20, channel 3 gives 2 + 1 + 150 =
        // 153. Larger sums wrap to a byte. With noise, one 32-bit step supplies all four channels.
        row[4 * x + c] =
            static_cast<png_byte>(noisy ? noise >> (8 * c) : (x / 16 + y / 16 + c * 50));
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

render::Raster noisy_picture(int width, int height, bool with_alpha, unsigned seed) {
  Noise noise(seed);
  render::Raster picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int gx = x * 256 / width;
      const int gy = y * 256 / height;
      // Braces fix the evaluation order, so the draws go to the channels in the same order with
      // every compiler. Opaque pictures skip the alpha draw, so one seed gives different colours
      // with and without alpha.
      picture.at(x, y) = render::Rgba{
          clamp8(gx + noise.next(14)), clamp8(gy + noise.next(14)),
          clamp8((gx + gy) / 2 + noise.next(14)),
          with_alpha ? clamp8(blotch(x, y, width) + noise.next(20)) : std::uint8_t{255}};
    }
  }
  return picture;
}

const BenchFiles& bench_files() {
  if (made) {
    return *made;
  }
  std::string folder = (std::filesystem::temp_directory_path() / "zev-bench-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the paths below can be built only after it.
  if (::mkdtemp(folder.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary folder for the benchmark pictures");
  }
  BenchFiles files;
  files.folder = folder;
  files.background = folder + "/background.png";
  files.stripe = folder + "/stripe.png";
  files.shape = folder + "/shape.png";
  files.dirt = folder + "/dirt.png";
  files.wear = folder + "/wear.png";
  files.photo = folder + "/photo.jpg";
  files.photo_other = folder + "/photo_other.jpg";
  files.rgba_png = folder + "/rgba.png";
  files.rgba_png_other = folder + "/rgba_other.png";
  io::write_png(noisy_picture(2048, 2048, false, 1), files.background);
  io::write_png(noisy_picture(512, 512, false, 2), files.stripe);
  io::write_png(soft_disc(1024, 3), files.shape);
  io::write_png(noisy_picture(1024, 1024, true, 4), files.dirt);
  io::write_png(noisy_picture(1024, 1024, true, 5), files.wear);
  write_jpeg(noisy_picture(3000, 2000, false, 6), files.photo);
  write_jpeg(noisy_picture(3000, 2000, false, 7), files.photo_other);
  io::write_png(noisy_picture(2048, 2048, true, 8), files.rgba_png);
  io::write_png(noisy_picture(2048, 2048, true, 9), files.rgba_png_other);
  // Set last: if a step above throws, the next call starts again in a new folder.
  made = files;
  return *made;
}

const std::string& large_photo() {
  static std::string made_path;
  // The path outlives remove_bench_files(), so the file itself is checked too and made again if it
  // has gone.
  if (made_path.empty() || !std::filesystem::exists(made_path)) {
    const std::string path = bench_files().folder + "/photo_48mp.jpg";
    write_jpeg(noisy_picture(8064, 6048, false, 8), path);
    made_path = path;
  }
  return made_path;
}

void remove_bench_files() {
  if (made) {
    std::error_code ignored;
    // The error_code overload reports failure without throwing, which matters because main also
    // calls this while handling an exception.
    std::filesystem::remove_all(made->folder, ignored);
    made.reset();
  }
}

}  // namespace zev::bench
