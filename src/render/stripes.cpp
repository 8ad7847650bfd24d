/*
 * Draws one centred stripe in one of two ways: a filled rectangle with a border laid over it, or a
 * scaled picture copied in at the same place. draw_stripe reads the size settings and picks the
 * way, so one call writes either through the DrawSurface or straight into the Raster. The fill has
 * to come before the border, which covers its outer pixels.
 */
#include "render/stripes.h"

#include <algorithm>

#include "render/colour.h"
#include "render/scaled_picture.h"

namespace zev::render {
namespace {

struct Box {
  int x1, y1, x2, y2;  // both corners included
};

// The border lies inside the rectangle on its unclamped position, so a border row that
// falls outside the image is lost, not moved inward. A border thicker than the
// rectangle is cut at the rectangle's far edge.
void draw_border(DrawSurface& draw, const Box& box, int size, Rgba colour) {
  // Both ends count, hence the one taken off: y1 = 10 with size 3 ends at row 12 and fills rows
  // 10, 11 and 12.
  const int top_end = std::min(box.y1 + size - 1, box.y2);
  const int bottom_start = std::max(box.y2 - size + 1, box.y1);
  const int left_end = std::min(box.x1 + size - 1, box.x2);
  const int right_start = std::max(box.x2 - size + 1, box.x1);
  draw.fill_rect(box.x1, box.y1, box.x2, top_end, colour);
  draw.fill_rect(box.x1, bottom_start, box.x2, box.y2, colour);
  draw.fill_rect(box.x1, box.y1, left_end, box.y2, colour);
  draw.fill_rect(right_start, box.y1, box.x2, box.y2, colour);
}

void draw_stripe_rectangle(const DesignSettings& design, DrawSurface& draw, int x_center,
                           int y_center, int width, int height) {
  // Halving drops the remainder and both corners are included, so at centre 50 the widths 10 and
  // 11 both cover columns 45 to 55.
  const Box box{x_center - width / 2, y_center - height / 2, x_center + width / 2,
                y_center + height / 2};
  draw.fill_rect(box.x1, box.y1, box.x2, box.y2, colour_from_setting(design.stripe_color));
  const int border = design.stripe_border_size.get();
  // Size 0 would put top_end one row above y1, an inverted rectangle, so it draws no border.
  if (border >= 1) {
    draw_border(draw, box, border, colour_from_setting(design.stripe_border_color));
  }
}

void draw_stripe_picture(const RenderContext& ctx, Raster& img, int x_center, int y_center,
                         int width, int height) {
  Raster picture = *read_scaled(ctx.pictures, ctx.design.stripe_image_path, width, height);
  for (Rgba& pixel : picture.pixels()) {
    pixel.a = 255;
  }
  copy_into(img, picture, x_center - width / 2, y_center - height / 2);
}

}  // namespace

void draw_stripe(const RenderContext& ctx, Raster& img, DrawSurface& draw, int x_center,
                 int canvas_height) {
  const DesignSettings& design = ctx.design;
  const int height = design.stripe_height.get();
  const int width = design.stripe_width.get();
  const int y_center = canvas_height / 2;
  if (design.use_stripe_image.get() && path_counts(ctx.pictures, design.stripe_image_path)) {
    draw_stripe_picture(ctx, img, x_center, y_center, width, height);
  } else {
    draw_stripe_rectangle(design, draw, x_center, y_center, width, height);
  }
}

}  // namespace zev::render
