/*
 * Creates filled or uninitialised rasters and copies one into another with clipping. The filling
 * constructor takes its size and memory from for_overwrite() and then writes every pixel itself.
 * Copying works on row pieces and leaves pixels outside the overlap as they were.
 */
#include "render/raster.h"

#include <algorithm>
#include <cstring>

namespace zev::render {

Raster::Raster(int width, int height, Rgba fill) : Raster(for_overwrite(width, height)) {
  // With a height of 0 there is no first row to fill, even when the width is positive.
  if (pixels_.empty()) {
    return;
  }
  // Every render starts with a filled 256 x 256 raster: fill one row, copy it down.
  std::fill_n(pixels_.begin(), width, fill);
  const auto row_bytes = static_cast<std::size_t>(width) * sizeof(Rgba);
  for (int y = 1; y < height; ++y) {
    std::memcpy(row(y).data(), pixels_.data(), row_bytes);
  }
}

Raster Raster::for_overwrite(int width, int height) {
  assert(width >= 0 && height >= 0);
  Raster raster;
  raster.width_ = width;
  raster.height_ = height;
  // Multiplying as size_t keeps the product out of int range limits; the allocator leaves new
  // pixels uninitialised.
  raster.pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  return raster;
}

void copy_into(Raster& dst, const Raster& src, int left, int top) {
  const int x0 = std::max(0, left);
  const int x1 = std::min(dst.width(), left + src.width());
  const int y0 = std::max(0, top);
  const int y1 = std::min(dst.height(), top + src.height());
  // Without this, a negative x1 - x0 would turn into a huge subspan length; an empty row range
  // merely skips the loop.
  if (x0 >= x1) {
    return;
  }
  for (int y = y0; y < y1; ++y) {
    const auto from = src.row(y - top).subspan(static_cast<std::size_t>(x0 - left),
                                               static_cast<std::size_t>(x1 - x0));
    std::copy(from.begin(), from.end(), dst.row(y).begin() + x0);
  }
}

}  // namespace zev::render
