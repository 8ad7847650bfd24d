#include "render/composite.h"

#include <cassert>
#include <cstdint>

namespace zev::render {
namespace {

std::uint8_t divide_rounded(std::uint32_t numerator, std::uint32_t denominator) {
  return static_cast<std::uint8_t>((2 * numerator + denominator) / (2 * denominator));
}

// An opaque image pixel stays opaque: colour = (t a + d (255 - a)) / 255.
std::uint8_t mix_over_opaque(std::uint32_t t, std::uint32_t d, std::uint32_t a) {
  return static_cast<std::uint8_t>((t * a + d * (255 - a) + 127) / 255);
}

Rgba over(Rgba layer, Rgba image) {
  const std::uint32_t a = layer.a;
  const std::uint32_t b = image.a;
  if (a == 0) {
    return image;
  }
  if (a == 255 || b == 0) {
    return layer;
  }
  if (b == 255) {
    return {mix_over_opaque(layer.r, image.r, a), mix_over_opaque(layer.g, image.g, a),
            mix_over_opaque(layer.b, image.b, a), 255};
  }
  // Everything in units of 1 / (255 x 255): alpha a/255 + b/255 (1 - a/255).
  const std::uint32_t layer_weight = a * 255;
  const std::uint32_t image_weight = b * (255 - a);
  const std::uint32_t alpha = layer_weight + image_weight;
  const auto colour = [&](std::uint32_t t, std::uint32_t d) {
    return divide_rounded(t * layer_weight + d * image_weight, alpha);
  };
  return {colour(layer.r, image.r), colour(layer.g, image.g), colour(layer.b, image.b),
          static_cast<std::uint8_t>((alpha + 127) / 255)};
}

}  // namespace

Raster composite_over(const Raster& image, const Raster& layer) {
  assert(image.width() == layer.width() && image.height() == layer.height());
  Raster out(image.width(), image.height());
  const auto from_image = image.pixels();
  const auto from_layer = layer.pixels();
  const auto to = out.pixels();
  for (std::size_t i = 0; i < to.size(); ++i) {
    to[i] = over(from_layer[i], from_image[i]);
  }
  return out;
}

}  // namespace zev::render
