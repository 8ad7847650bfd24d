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

// The vector shape named by shape_type, shape_size pixels from the centre to each side
// of its box, filled with shape_color and outlined inside its edge with
// shape_border_color, shape_border_size wide. A star name gives its point count in the
// text before "-Point Star"; a star name without one fails, any other name draws nothing.
void draw_shape(const RenderContext& ctx, DrawSurface& draw, int x_center, int y_center);

// The shape picture, 2 * shape_size wide, pasted through its own alpha with its
// top-left corner at (x_center - width / 2, y_center - height / 2). Does nothing when
// its path does not count; fails, naming the file, when the picture cannot be read or
// scaled.
void draw_shape_image(const RenderContext& ctx, Raster& img, int x_center, int y_center);

// A star with `points` points and outer radius `radius` (see star_geometry.h).
void draw_star(DrawSurface& draw, int cx, int cy, int radius, int points, Rgba color,
               Rgba border_color, int border_size);

}  // namespace zev::render
