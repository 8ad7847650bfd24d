#pragma once
// The render pipeline: a new 256 x 256 insignia image for a column count of 1, 2 or 3.
// The base image gets its background, then each column from left to right its stripe
// and, right after it, its shape; the weathering stage runs last.

#include "render/draw_surface.h"
#include "render/raster.h"
#include "render/render_context.h"

namespace zev::render {

Raster create_image_with_effects(const RenderContext& ctx, int columns);

// The base image: background, then stripe and shape of each drawn column; no weathering.
Raster create_image(const RenderContext& ctx, int columns);

// The base fill and the background picture.
Raster create_background(const RenderContext& ctx);

}  // namespace zev::render
