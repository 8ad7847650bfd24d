#pragma once
// The shape stage: one shape on every stripe, either the shape picture or the vector
// shape named by shape_type (circle, square, diamond, 4- to 8-point star).

#include <vector>

#include "render/draw_surface.h"
#include "render/polygon.h"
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

// The vertices of a star with `points` points around (cx, cy): 2 * points vertices
// that alternate between the outer radius and half of it (as a fraction, 17.5 for 35),
// starting with the tip straight above the centre and running clockwise on the
// screen (y grows downward). They are not rounded: the polygon rasteriser takes them
// as they are.
std::vector<Point> star_vertices(int cx, int cy, int radius, int points);

// The star of star_vertices, filled and outlined.
void draw_star(DrawSurface& draw, int cx, int cy, int radius, int points, Rgba color,
               Rgba border_color, int border_size);

}  // namespace zev::render
