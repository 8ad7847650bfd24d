#include "render/weathering.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

#include "render/scaled_picture.h"

namespace zev::render {
namespace {

// Both effects: the image given, untouched, when the texture's path does not count;
// otherwise `apply` of the texture stretched to the image's size, whatever its own
// proportions.
template <typename Apply>
Raster with_texture(const RenderContext& ctx, const Raster& img, const std::string& path,
                    Apply apply) {
  if (!path_counts(ctx.pictures, path)) {
    return img;
  }
  return apply(*read_scaled(ctx.pictures, path, img.width(), img.height()));
}

// A new raster of the image's size, each pixel made from the image's and the texture's
// there; both must have the same size.
template <typename Pixel>
Raster pixel_by_pixel(const Raster& image, const Raster& texture, Pixel pixel) {
  assert(image.width() == texture.width() && image.height() == texture.height());
  Raster out = Raster::for_overwrite(image.width(), image.height());
  const Rgba* from = image.pixels().data();
  const Rgba* by = texture.pixels().data();
  Rgba* to = out.pixels().data();
  for (std::size_t i = 0; i < out.pixels().size(); ++i) {
    to[i] = pixel(from[i], by[i]);
  }
  return out;
}

std::uint8_t divide_rounded(std::uint32_t numerator, std::uint32_t denominator) {
  return static_cast<std::uint8_t>((2 * numerator + denominator) / (2 * denominator));
}

// (t a + d (255 - a)) / 255, rounded; never exactly half-way, since 255 is odd.
std::uint8_t mix_over_opaque(std::uint32_t t, std::uint32_t d, std::uint32_t a) {
  return static_cast<std::uint8_t>((t * a + d * (255 - a) + 127) / 255);
}

}  // namespace

Raster run_weathering_stage(const RenderContext& ctx, Raster base) {
  if (ctx.design.apply_dirt_effect.get()) {
    base = apply_dirted_effect(ctx, base);
  }
  if (ctx.design.apply_wear_effect_var.get()) {
    base = apply_wear_effect(ctx, base);
  }
  return base;
}

Raster apply_dirted_effect(const RenderContext& ctx, const Raster& img) {
  const int intensity = ctx.design.dirt_intensity.get();
  return with_texture(ctx, img, ctx.design.texture_image_path, [&](const Raster& texture) {
    return composite_over(img, texture, dirt_table(intensity));
  });
}

Raster apply_wear_effect(const RenderContext& ctx, const Raster& img) {
  const int intensity = ctx.design.wear_intensity.get();
  return with_texture(ctx, img, ctx.design.wear_texture_path, [&](const Raster& texture) {
    return wear_alpha(img, texture, wear_reductions(intensity));
  });
}

ChannelTable dirt_table(int intensity) {
  assert(intensity >= 0 && intensity <= 100);
  ChannelTable table{};
  for (int p = 0; p < 256; ++p) {
    table[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>((p * intensity + 50) / 100);
  }
  return table;
}

Rgba source_over(Rgba layer, Rgba image) {
  const std::uint32_t a = layer.a;
  const std::uint32_t b = image.a;
  if (b == 255) {  // the common case, one formula for every layer alpha (0 and 255 too)
    return {mix_over_opaque(layer.r, image.r, a), mix_over_opaque(layer.g, image.g, a),
            mix_over_opaque(layer.b, image.b, a), 255};
  }
  if (a == 0) {
    return image;
  }
  if (a == 255 || b == 0) {
    return layer;
  }
  // In units of 1 / (255 x 255): alpha = a x 255 + b x (255 - a).
  const std::uint32_t layer_weight = a * 255;
  const std::uint32_t image_weight = b * (255 - a);
  const std::uint32_t alpha = layer_weight + image_weight;
  const auto colour = [&](std::uint32_t t, std::uint32_t d) {
    return divide_rounded(t * layer_weight + d * image_weight, alpha);
  };
  return {colour(layer.r, image.r), colour(layer.g, image.g), colour(layer.b, image.b),
          static_cast<std::uint8_t>((alpha + 127) / 255)};
}

Raster composite_over(const Raster& image, const Raster& layer, const ChannelTable& table) {
  return pixel_by_pixel(image, layer, [&](Rgba under, Rgba p) {
    return source_over({table[p.r], table[p.g], table[p.b], table[p.a]}, under);
  });
}

ChannelTable wear_reductions(int intensity) {
  assert(intensity >= 0 && intensity <= 100);
  const double share = intensity / 100.0;
  ChannelTable reductions{};
  for (int alpha = 0; alpha < 256; ++alpha) {
    reductions[static_cast<std::size_t>(alpha)] = static_cast<std::uint8_t>(alpha * share);
  }
  return reductions;
}

Raster wear_alpha(const Raster& image, const Raster& wear, const ChannelTable& reductions) {
  return pixel_by_pixel(image, wear, [&](Rgba pixel, Rgba by) {
    pixel.a = static_cast<std::uint8_t>(pixel.a - std::min(pixel.a, reductions[by.a]));
    return pixel;
  });
}

}  // namespace zev::render
