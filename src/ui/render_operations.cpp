// The render operations of the editor: each hands the current settings and a picture
// session of its own (the files as they are on disk now) to the render core, which does
// the work.

#include "render/colour.h"
#include "render/pipeline.h"
#include "render/shapes.h"
#include "render/stripes.h"
#include "render/weathering.h"
#include "ui/image_preview_generator.h"

namespace zev::ui {

// The raster made inside the lambda comes back through with_context(), which hands on what the
// lambda returns.
render::Raster ImagePreviewGenerator::create_image_with_effects(int columns) const {
  return with_context([&](const render::RenderContext& ctx) {
    return render::create_image_with_effects(ctx, columns);
  });
}

render::Raster ImagePreviewGenerator::create_image(int columns) const {
  return with_context(
      [&](const render::RenderContext& ctx) { return render::create_image(ctx, columns); });
}

// Nothing is returned: the lambda captures `img` and `draw` by reference, so the drawing lands in
// the caller's own objects.
void ImagePreviewGenerator::draw_stripe(render::Raster& img, render::DrawSurface& draw,
                                        int x_center, int canvas_height) const {
  with_context([&](const render::RenderContext& ctx) {
    render::draw_stripe(ctx, img, draw, x_center, canvas_height);
  });
}

// Works on the draw surface alone, whereas draw_shape_image() takes the raster itself.
void ImagePreviewGenerator::draw_shape(render::DrawSurface& draw, int x_center,
                                       int y_center) const {
  with_context(
      [&](const render::RenderContext& ctx) { render::draw_shape(ctx, draw, x_center, y_center); });
}

void ImagePreviewGenerator::draw_shape_image(render::Raster& img, int x_center,
                                             int y_center) const {
  with_context([&](const render::RenderContext& ctx) {
    render::draw_shape_image(ctx, img, x_center, y_center);
  });
}

// The one operation here that needs no context: size, points, colours and border all come from the
// arguments, so neither the current design nor a picture file affects it. Both colours arrive as
// setting text and are converted before the core is called.
void ImagePreviewGenerator::draw_star(render::DrawSurface& draw, int cx, int cy, int radius,
                                      int points, const std::string& color,
                                      const std::string& border_color, int border_size) const {
  render::draw_star(draw, cx, cy, radius, points, render::colour_from_setting(color),
                    render::colour_from_setting(border_color), border_size);
}

// `img` is const and stays as it was; the caller has to use the returned raster.
render::Raster ImagePreviewGenerator::apply_dirted_effect(const render::Raster& img) const {
  return with_context(
      [&](const render::RenderContext& ctx) { return render::apply_dirted_effect(ctx, img); });
}

// Leaves its input alone in the same way. Since every call has its own picture session, a file
// changed on disk between two calls can affect the second one only.
render::Raster ImagePreviewGenerator::apply_wear_effect(const render::Raster& img) const {
  return with_context(
      [&](const render::RenderContext& ctx) { return render::apply_wear_effect(ctx, img); });
}

}  // namespace zev::ui
