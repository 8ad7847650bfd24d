#include "render/alpha_wear.h"

#include <algorithm>
#include <cassert>

namespace zev::render {

std::array<std::uint8_t, 256> wear_reductions(int intensity) {
  assert(intensity >= 0 && intensity <= 100);
  const double share = intensity / 100.0;
  std::array<std::uint8_t, 256> reductions{};
  for (int alpha = 0; alpha < 256; ++alpha) {
    reductions[static_cast<std::size_t>(alpha)] = static_cast<std::uint8_t>(alpha * share);
  }
  return reductions;
}

Raster wear_alpha(const Raster& image, const Raster& wear,
                  const std::array<std::uint8_t, 256>& reductions) {
  assert(image.width() == wear.width() && image.height() == wear.height());
  Raster out = image;
  const Rgba* from_wear = wear.pixels().data();
  Rgba* to = out.pixels().data();
  const std::size_t count = out.pixels().size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t alpha = to[i].a;
    to[i].a = static_cast<std::uint8_t>(alpha - std::min(alpha, reductions[from_wear[i].a]));
  }
  return out;
}

}  // namespace zev::render
