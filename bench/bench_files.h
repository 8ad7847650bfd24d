#pragma once
// The picture files that the benchmarks read, generated once at start into a fresh
// temporary folder: noisy gradients, so that decoding is as costly as for real
// pictures, not a run of flat colour that compresses to nothing.

#include <cstdint>
#include <string>

#include "render/raster.h"

namespace zev::bench {

struct BenchFiles {
  std::string folder;
  std::string background;      // 2048 x 2048, opaque
  std::string stripe;          // 512 x 512, opaque
  std::string shape;           // 1024 x 1024, a soft-edged disc on transparency
  std::string dirt;            // 1024 x 1024, blotchy alpha
  std::string wear;            // 1024 x 1024, blotchy alpha
  std::string photo;           // 3000 x 2000 JPEG, opaque
  std::string photo_other;     // the same size and kind, other content
  std::string rgba_png;        // 2048 x 2048 PNG with blotchy alpha
  std::string rgba_png_other;  // the same size and kind, other content
};

// Writes the files (once) and returns their paths.
const BenchFiles& bench_files();

// An 8064 x 6048 JPEG (48 megapixels, as a phone takes them), opaque, written beside
// the other files at its first use only: it takes some seconds to make.
const std::string& large_photo();

// Removes the folder with the files, if they were made.
void remove_bench_files();

// An uncompressed BMP file of noise, `bits` 24 or 32 per pixel, written a piece at a
// time: a file of 100 MB takes 1 MB of memory to write.
// An RGBA PNG of noise, stored uncompressed (`noisy`), or of flat blocks compressed fast.
void write_rgba_png(const std::string& path, std::uint32_t width, std::uint32_t height, bool noisy);

void write_noisy_bmp(const std::string& path, std::uint32_t width, std::uint32_t height, int bits);

// A noisy gradient of the given size, opaque or with blotchy alpha.
render::Raster noisy_picture(int width, int height, bool with_alpha, unsigned seed);

}  // namespace zev::bench
