#pragma once
// Raster: a width x height grid of 8-bit RGBA pixels with straight (not premultiplied)
// alpha, stored row by row. It is the one image type of the render core; insignia
// images, decoded pictures, textures and scaled pictures are all rasters.

#include <cassert>
#include <cstdint>
#include <span>
#include <vector>

namespace zev::render {

struct Rgba {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

class Raster {
 public:
  Raster() = default;
  Raster(int width, int height, Rgba fill = {});

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return pixels_.empty(); }
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  Rgba& at(int x, int y) {
    assert(contains(x, y));
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
  }
  const Rgba& at(int x, int y) const {
    assert(contains(x, y));
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
  }

  std::span<Rgba> row(int y) {
    return {pixels_.data() + static_cast<std::size_t>(y) * width_, static_cast<std::size_t>(width_)};
  }
  std::span<const Rgba> row(int y) const {
    return {pixels_.data() + static_cast<std::size_t>(y) * width_, static_cast<std::size_t>(width_)};
  }
  std::span<Rgba> pixels() { return pixels_; }
  std::span<const Rgba> pixels() const { return pixels_; }

  friend bool operator==(const Raster&, const Raster&) = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Rgba> pixels_;
};

// Copies `src` into `dst` with its top-left pixel at (left, top), replacing all four
// channels; whatever falls outside `dst` is dropped.
void copy_into(Raster& dst, const Raster& src, int left, int top);

}  // namespace zev::render
