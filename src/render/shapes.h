#pragma once
// The shape stage: one shape on every stripe, either the shape picture or the vector
// shape named by shape_type (circle, square, diamond, 4- to 8-point star).

#include "render/draw_surface.h"
#include "render/raster.h"
#include "render/render_context.h"

namespace zev::render {

// Runs for each column right after its stripe: applies the selection rule and draws
// the shape picture, the vector shape or nothing.
void run_shape_stage(const RenderContext& ctx, Raster& img, DrawSurface& draw, int x_center,
                     int y_center);

void draw_shape(const RenderContext& ctx, DrawSurface& draw, int x_center, int y_center);

void draw_shape_image(const RenderContext& ctx, Raster& img, int x_center, int y_center);

void draw_star(DrawSurface& draw, int cx, int cy, int radius, int points, Rgba color,
               Rgba border_color, int border_size);

}  // namespace zev::render
