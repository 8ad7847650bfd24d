/*
 * Builds one image and hands it from stage to stage. The background creates the raster, the column
 * loop passes it on together with a DrawSurface made over it, and the finished base goes into
 * weathering. The same context travels through each stage.
 */
#include "render/pipeline.h"

#include <cassert>

#include "render/colour.h"
#include "render/geometry.h"
#include "render/scaled_picture.h"
#include "render/shapes.h"
#include "render/stripes.h"
#include "render/weathering.h"

namespace zev::render {

Raster create_image_with_effects(const RenderContext& ctx, int columns) {
  return run_weathering_stage(ctx, create_image(ctx, columns));
}

Raster create_background(const RenderContext& ctx) {
  const DesignSettings& design = ctx.design;
  // A path that is empty or names nothing falls through to the plain fill below, even with the
  // picture switched on.
  if (design.use_bg_image.get() && path_counts(ctx.pictures, design.bg_image_path)) {
    // The picture replaces every pixel, alpha included, so there is nothing to fill.
    return read_scaled_palette_by_nearest(ctx.pictures, design.bg_image_path, kImageSize,
                                          kImageSize);
  }
  return Raster(
      kImageSize, kImageSize,
      design.use_transparent_bg.get() ? Rgba{0, 0, 0, 0} : colour_from_setting(design.bg_color));
}

Raster create_image(const RenderContext& ctx, int columns) {
  assert(columns >= 1 && columns <= 3);
  Raster img = create_background(ctx);
  DrawSurface draw(img);
  // Columns take their centres from the start of the table: a count of 2 uses entries 0 and 1.
  for (int column = 0; column < columns; ++column) {
    const int x_center = kColumnCentres[static_cast<std::size_t>(column)];
    draw_stripe(ctx, img, draw, x_center, kImageSize);
    run_shape_stage(ctx, img, draw, x_center, kCentreRow);
  }
  return img;
}

}  // namespace zev::render
