/*
 * Clips the picture to the image, then mixes the overlap pixel by pixel with the picture's alpha
 * as the weight.
 */
#include "render/paste.h"

#include <algorithm>

namespace zev::render {
namespace {

std::uint8_t mix(std::uint8_t d, std::uint8_t p, unsigned m) {
  // Adding 127 before the truncating division rounds to nearest: for d = 0 and p = 1, m = 127
  // gives 254 / 255 = 0 and m = 128 gives 255 / 255 = 1.
  return static_cast<std::uint8_t>((d * (255 - m) + p * m + 127) / 255);
}

}  // namespace

void paste_through_alpha(Raster& img, const Raster& picture, int left, int top) {
  const int x0 = std::max(0, left);
  const int x1 = std::min(img.width(), left + picture.width());
  const int y0 = std::max(0, top);
  const int y1 = std::min(img.height(), top + picture.height());
  for (int y = y0; y < y1; ++y) {
    const auto from = picture.row(y - top);
    auto to = img.row(y);
    for (int x = x0; x < x1; ++x) {
      const Rgba p = from[static_cast<std::size_t>(x - left)];
      Rgba& d = to[static_cast<std::size_t>(x)];
      const unsigned m = p.a;
      d = {mix(d.r, p.r, m), mix(d.g, p.g, m), mix(d.b, p.b, m), mix(d.a, p.a, m)};
    }
  }
}

}  // namespace zev::render
