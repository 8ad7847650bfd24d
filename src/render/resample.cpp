#include "render/resample.h"

#include <string>

#include "render/error.h"

namespace zev::render {
namespace {

void check_target(int width, int height) {
  if (width <= 0 || height <= 0) {
    throw Error("cannot scale a picture to " + std::to_string(width) + " x " +
                std::to_string(height) + " pixels");
  }
}

}  // namespace

Raster scale_nearest(const Raster& src, int width, int height) {
  check_target(width, height);
  if (src.width() == width && src.height() == height) {
    return src;
  }
  Raster out(width, height);
  for (int y = 0; y < height; ++y) {
    const int sy = static_cast<int>((static_cast<long long>(y) * 2 + 1) * src.height() / (2LL * height));
    for (int x = 0; x < width; ++x) {
      const int sx = static_cast<int>((static_cast<long long>(x) * 2 + 1) * src.width() / (2LL * width));
      out.at(x, y) = src.at(sx, sy);
    }
  }
  return out;
}

// Placeholder until the Lanczos resampler lands: nearest pixel.
Raster scale_lanczos(const Raster& src, int width, int height) {
  return scale_nearest(src, width, height);
}

Raster scale_in_stored_layout(const Picture& picture, int width, int height) {
  return picture.indexed ? scale_nearest(picture.pixels, width, height)
                         : scale_lanczos(picture.pixels, width, height);
}

}  // namespace zev::render
