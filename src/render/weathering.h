#pragma once
// The weathering stage: dirt, then wear, on the finished base image.

#include "render/raster.h"
#include "render/render_context.h"

namespace zev::render {

// Dirt when apply_dirt_effect is on, then wear when apply_wear_effect_var is on.
// With both off the base image comes back as it was and no file is read.
Raster run_weathering_stage(const RenderContext& ctx, Raster base);

// Both return a new image; the image given is never changed. When the texture path
// does not count, the result equals the image given.
Raster apply_dirted_effect(const RenderContext& ctx, const Raster& img);
Raster apply_wear_effect(const RenderContext& ctx, const Raster& img);

}  // namespace zev::render
