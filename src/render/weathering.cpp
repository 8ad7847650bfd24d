#include "render/weathering.h"

namespace zev::render {

Raster run_weathering_stage(const RenderContext& ctx, Raster base) {
  if (ctx.design.apply_dirt_effect.get()) {
    base = apply_dirted_effect(ctx, base);
  }
  if (ctx.design.apply_wear_effect_var.get()) {
    base = apply_wear_effect(ctx, base);
  }
  return base;
}

// Filled in with the weathering effects.
Raster apply_dirted_effect(const RenderContext&, const Raster& img) { return img; }
Raster apply_wear_effect(const RenderContext&, const Raster& img) { return img; }

}  // namespace zev::render
