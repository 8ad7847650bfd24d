#pragma once
// The stripe of one column, centred on x_center and on half of canvas_height: a
// bordered rectangle through the drawing surface, or the stripe picture made opaque
// and copied into the image when "use stripe image" is on and its path counts.

#include "render/draw_surface.h"
#include "render/raster.h"
#include "render/render_context.h"

namespace zev::render {

void draw_stripe(const RenderContext& ctx, Raster& img, DrawSurface& draw, int x_center,
                 int canvas_height);

}  // namespace zev::render
