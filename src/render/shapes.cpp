#include "render/shapes.h"

namespace zev::render {

// The shape stage is filled in with the shapes; for now no column gets a shape.
void run_shape_stage(const RenderContext&, Raster&, DrawSurface&, int, int) {}

void draw_shape(const RenderContext&, DrawSurface&, int, int) {}

void draw_shape_image(const RenderContext&, Raster&, int, int) {}

void draw_star(DrawSurface&, int, int, int, int, Rgba, Rgba, int) {}

}  // namespace zev::render
