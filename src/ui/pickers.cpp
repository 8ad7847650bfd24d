// The colour chooser and the five file choosers. Each stores what its dialog gives
// back into one design field and then records the change and refreshes; the one exception is a
// colour chooser closed without a colour, which writes nothing and does not refresh. Chosen files
// are neither opened nor checked here: the render finds out, every time it runs.

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <cassert>

#include "ui/image_preview_generator.h"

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
  design_.stripe_image_path = open_file("Select Stripe Image", kPictureFiles);
  design_changed();
}

void ImagePreviewGenerator::choose_shape_image() {
  design_.shape_image_path = open_file("Select Shape Image", kPngFiles);
  design_changed();
}

void ImagePreviewGenerator::choose_bg_image() {
  design_.bg_image_path = open_file("Select Background Image", kPictureFiles);
  design_changed();
}

void ImagePreviewGenerator::choose_texture_image() {
  design_.texture_image_path = open_file("Select Texture Image", kPngFiles);
  design_changed();
}

void ImagePreviewGenerator::choose_wear_texture() {
  design_.wear_texture_path = open_file("Select Wear Texture Image", kPngFiles);
  design_changed();
}

}  // namespace zev::ui
