#include "render/weathering.h"

#include "render/alpha_wear.h"
#include "render/composite.h"
#include "render/dirt_table.h"
#include "render/scaled_picture.h"

namespace zev::render {
namespace {

// A texture is stretched to the image's size, whatever its own proportions.
Raster read_texture(const RenderContext& ctx, const std::string& path, const Raster& img) {
  return read_scaled(ctx.pictures, path, img.width(), img.height());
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
  const std::string& path = ctx.design.texture_image_path;
  if (!path_counts(ctx.pictures, path)) {
    return img;
  }
  return composite_over(img, read_texture(ctx, path, img), dirt_table(intensity));
}

Raster apply_wear_effect(const RenderContext& ctx, const Raster& img) {
  const int intensity = ctx.design.wear_intensity.get();
  const std::string& path = ctx.design.wear_texture_path;
  if (!path_counts(ctx.pictures, path)) {
    return img;
  }
  return wear_alpha(img, read_texture(ctx, path, img), wear_reductions(intensity));
}

}  // namespace zev::render
