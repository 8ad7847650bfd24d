#pragma once
// Raster: a width x height grid of 8-bit RGBA pixels with straight (not premultiplied)
// alpha, stored row by row. It is the one image type of the render core; insignia
// images, decoded pictures, textures and scaled pictures are all rasters.

#include <cassert>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace zev::render {

// Rgba{} is (0, 0, 0, 0). A plain `Rgba p;` is left uninitialised, like any aggregate of
// bytes, so that rasters about to be overwritten need not be cleared first.
struct Rgba {
  std::uint8_t r;
  std::uint8_t g;
  std::uint8_t b;
  std::uint8_t a;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Allocates like std::allocator but default-initialises, which leaves Rgba uninitialised.
template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };
  using std::allocator<T>::allocator;
  template <typename U>
  void construct(U* place) {
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Args>
  void construct(U* place, Args&&... args) {
    std::allocator_traits<std::allocator<T>>::construct(static_cast<std::allocator<T>&>(*this),
                                                        place, std::forward<Args>(args)...);
  }
};

class Raster {
 public:
  Raster() = default;
  Raster(int width, int height, Rgba fill = {});

  // A raster whose pixels are not initialised: for results that write every pixel.
  static Raster for_overwrite(int width, int height);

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
    return {pixels_.data() + static_cast<std::size_t>(y) * width_,
            static_cast<std::size_t>(width_)};
  }
  std::span<const Rgba> row(int y) const {
    return {pixels_.data() + static_cast<std::size_t>(y) * width_,
            static_cast<std::size_t>(width_)};
  }
  std::span<Rgba> pixels() { return pixels_; }
  std::span<const Rgba> pixels() const { return pixels_; }

  friend bool operator==(const Raster&, const Raster&) = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Rgba, DefaultInitAllocator<Rgba>> pixels_;
};

// Copies `src` into `dst` with its top-left pixel at (left, top), replacing all four
// channels; whatever falls outside `dst` is dropped.
void copy_into(Raster& dst, const Raster& src, int left, int top);

}  // namespace zev::render
