// The colour chooser and the five file choosers. Each stores what its dialog gives
// back into one design field and then records the change and refreshes; the one exception is a
// colour chooser closed without a colour, which writes nothing and does not refresh. A chosen
// picture also ticks the check box that makes the render read it, in the same step; a cancel
// leaves the box as it is. Chosen files are neither opened nor checked here: the render finds
// out, every time it runs.

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <cassert>

#include "ui/image_preview_generator.h"
#include "ui/picture_files.h"

namespace zev::ui {
namespace {

const char* const kPictureFiles = "Image Files (*.png *.jpg *.jpeg)";
const char* const kPngFiles = "Image Files (*.png)";

// The chosen path, or the empty text after a cancel.
std::string open_file(const char* title, const char* file_type) {
  // Shown to the user and stored as the system writes paths: backslashes on Windows.
  return QDir::toNativeSeparators(
             QFileDialog::getOpenFileName(nullptr, title, QString(), file_type))
      .toStdString();
}

// Stores `path` in `field`; a picture chosen (not a cancel) ticks its box as well, and the
// box shows it.
void store_picture(render::DesignSettings& design, const ControlDisplay& display,
                   std::string render::DesignSettings::*field, std::string path) {
  const bool chosen = !path.empty();
  design.*field = std::move(path);
  if (!chosen) {
    return;
  }
  for (const PictureButton& picture : kPictureButtons) {
    if (picture.field == field) {
      (design.*picture.used).set(true);
    }
  }
  display.show_cells();
}

}  // namespace

void ImagePreviewGenerator::choose_color(const std::string& color_var) {
  std::string* field = render::colour_field(design_, color_var);
  assert(field != nullptr && "choose_color is given the name of a colour field");
  const QColor chosen =
      QColorDialog::getColor(QColor(QString::fromStdString(*field)), nullptr, "Choose Color");
  if (!chosen.isValid()) {
    return;
  }
  *field = chosen.name().toStdString();  // "#rrggbb", as the chooser gives it
  design_changed();
}

void ImagePreviewGenerator::choose_stripe_image() {
  store_picture(design_, control_display_, &render::DesignSettings::stripe_image_path,
                open_file("Select Stripe Image", kPictureFiles));
  design_changed();
}

void ImagePreviewGenerator::choose_shape_image() {
  store_picture(design_, control_display_, &render::DesignSettings::shape_image_path,
                open_file("Select Shape Image", kPngFiles));
  design_changed();
}

void ImagePreviewGenerator::choose_bg_image() {
  store_picture(design_, control_display_, &render::DesignSettings::bg_image_path,
                open_file("Select Background Image", kPictureFiles));
  design_changed();
}

void ImagePreviewGenerator::choose_texture_image() {
  store_picture(design_, control_display_, &render::DesignSettings::texture_image_path,
                open_file("Select Texture Image", kPngFiles));
  design_changed();
}

void ImagePreviewGenerator::choose_wear_texture() {
  store_picture(design_, control_display_, &render::DesignSettings::wear_texture_path,
                open_file("Select Wear Texture Image", kPngFiles));
  design_changed();
}

}  // namespace zev::ui
