#include "render/weathering.h"

#include "render/alpha_wear.h"
#include "render/composite.h"
#include "render/dirt_table.h"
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

}  // namespace zev::render
