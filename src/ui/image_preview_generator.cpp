#include "ui/image_preview_generator.h"

#include <QGridLayout>
#include <QWidget>

#include "render/colour.h"
#include "render/pipeline.h"
#include "render/shapes.h"
#include "render/stripes.h"
#include "render/weathering.h"
#include "ui/game_folder.h"
#include "ui/layout.h"
#include "ui/preview_canvas.h"

namespace zev::ui {

ImagePreviewGenerator::ImagePreviewGenerator(QWidget* root) : root_(root) {
  root_->setWindowTitle("ZEV creator");
  // design_ was given its defaults on construction.
  make_game_resource_folder();

  auto* grid = new QGridLayout(root_);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  grid->setSizeConstraint(QLayout::SetMinimumSize);

  auto* controls_frame = new QWidget;
  add_to_grid(grid, controls_frame, {.row = 0, .column = 0, .margin = 10, .align = Align::Fill});
  build_control_panel(controls_frame);

  canvas_ = new PreviewCanvas;
  add_to_grid(grid, canvas_, {.row = 1, .column = 0, .margin = 10, .align = Align::Centre});
  // Extra room after enlarging goes to an empty row and column, not to the content.
  grid->setRowStretch(2, 1);
  grid->setColumnStretch(1, 1);

  add_design_keys();
  generate_previews();
}

render::Raster ImagePreviewGenerator::create_image_with_effects(int columns) const {
  return render::create_image_with_effects(context(), columns);
}

render::Raster ImagePreviewGenerator::create_image(int columns) const {
  return render::create_image(context(), columns);
}

void ImagePreviewGenerator::draw_stripe(render::Raster& img, render::DrawSurface& draw,
                                        int x_center, int canvas_height) const {
  render::draw_stripe(context(), img, draw, x_center, canvas_height);
}

void ImagePreviewGenerator::draw_shape(render::DrawSurface& draw, int x_center,
                                       int y_center) const {
  render::draw_shape(context(), draw, x_center, y_center);
}

void ImagePreviewGenerator::draw_shape_image(render::Raster& img, int x_center,
                                             int y_center) const {
  render::draw_shape_image(context(), img, x_center, y_center);
}

void ImagePreviewGenerator::draw_star(render::DrawSurface& draw, int cx, int cy, int radius,
                                      int points, const std::string& color,
                                      const std::string& border_color, int border_size) const {
  render::draw_star(draw, cx, cy, radius, points, render::colour_from_setting(color),
                    render::colour_from_setting(border_color), border_size);
}

render::Raster ImagePreviewGenerator::apply_dirted_effect(const render::Raster& img) const {
  return render::apply_dirted_effect(context(), img);
}

render::Raster ImagePreviewGenerator::apply_wear_effect(const render::Raster& img) const {
  return render::apply_wear_effect(context(), img);
}

void ImagePreviewGenerator::generate_previews() {
  canvas_->clear();
  PreviewImages images;
  for (int columns = 1; columns <= 3; ++columns) {
    images[static_cast<std::size_t>(columns - 1)] =
        to_displayable(create_image_with_effects(columns));
  }
  canvas_->show_previews(std::move(images));
}

}  // namespace zev::ui
