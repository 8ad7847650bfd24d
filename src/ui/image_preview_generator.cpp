// Construction of the editor, its window and the refresh.

#include "ui/image_preview_generator.h"

#include <QGridLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include "base/error.h"
#include "render/pipeline.h"
#include "ui/accessible_names.h"
#include "ui/focus_ring.h"
#include "ui/game_folder.h"
#include "ui/handler_guard.h"
#include "ui/layout.h"
#include "ui/missing_picture_line.h"
#include "ui/preview_canvas.h"

namespace zev::ui {

ImagePreviewGenerator::ImagePreviewGenerator(QWidget* root) : root_(root) {
  root_->setWindowTitle("ZEV creator");
  // design_ was given its defaults on construction.
  make_game_resource_folder();

  // The window: the menu bar above the content, which scrolls on a screen too small for it.
  auto* window_layout = new QVBoxLayout(root_);
  window_layout->setContentsMargins(0, 0, 0, 0);
  window_layout->setSizeConstraint(QLayout::SetMinimumSize);
  auto* content = new QWidget;
  auto* grid = new QGridLayout(content);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);

  auto* controls_frame = new QWidget;
  add_to_grid(grid, controls_frame, {.row = 0, .column = 0, .margin = 10, .align = Align::Fill});
  build_control_panel(controls_frame);

  canvas_ = new PreviewCanvas;
  // The canvas's rim lies in its margin, so that its drawing area is 10 pixels in.
  add_to_grid(grid, canvas_,
              {.row = 1, .column = 0, .margin = 10 - PreviewCanvas::kRim, .align = Align::Centre});
  add_missing_picture_line(grid, 2, control_display_);
  // Extra room after enlarging goes to an empty row and column, not to the content.
  grid->setRowStretch(3, 1);
  grid->setColumnStretch(1, 1);

  build_menu_bar(window_layout);
  window_layout->addWidget(scroll_area_for(content, window_layout->menuBar()));
  ask_before_closing();
  accept_drops();
  name_controls(controls_frame);
  show_keyboard_focus(content);
  generate_previews();
}

// The three renders share one picture session: each file is read once per refresh, and
// all three previews show it as it was then. A failure is shown on the canvas as well as
// thrown to the handler.
void ImagePreviewGenerator::generate_previews() {
  control_display_.show_views(design_);
  canvas_->clear();
  PreviewImages images;
  try {
    with_context([&](const render::RenderContext& ctx) {
      for (int columns = 1; columns <= 3; ++columns) {
        images[static_cast<std::size_t>(columns - 1)] =
            to_displayable(render::create_image_with_effects(ctx, columns));
      }
    });
  } catch (const std::exception& error) {
    canvas_->show_failure("The previews cannot be drawn.\n" + as_sentence(error.what()));
    throw Error(std::string("the previews cannot be drawn: ") + error.what());
  }
  canvas_->show_previews(std::move(images));
}

}  // namespace zev::ui
