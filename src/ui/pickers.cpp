// The colour chooser and the five file choosers. Each stores what its dialog gives
// back into one design field and then records the change and refreshes; the one exception is a
// colour chooser closed without a colour, which writes nothing and does not refresh. A chosen
// picture also ticks the check box that makes the render read it, in the same step; a cancel
// leaves the box as it is. Chosen files are neither opened nor checked here: the render finds
// out, every time it runs. A file dropped on a picture button goes through the same picker,
// which takes it in place of asking.

#include <QColorDialog>
#include <cassert>
#include <utility>

#include "ui/file_choosers.h"
#include "ui/image_preview_generator.h"
#include "ui/picture_files.h"

namespace zev::ui {
namespace {

const char* const kPictureFiles = "Image Files (*.png *.jpg *.jpeg)";
const char* const kPngFiles = "Image Files (*.png)";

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
                picture_file("Select Stripe Image", kPictureFiles, design_.stripe_image_path));
  design_changed();
}

void ImagePreviewGenerator::choose_shape_image() {
  store_picture(design_, control_display_, &render::DesignSettings::shape_image_path,
                picture_file("Select Shape Image", kPngFiles, design_.shape_image_path));
  design_changed();
}

void ImagePreviewGenerator::choose_bg_image() {
  store_picture(design_, control_display_, &render::DesignSettings::bg_image_path,
                picture_file("Select Background Image", kPictureFiles, design_.bg_image_path));
  design_changed();
}

void ImagePreviewGenerator::choose_texture_image() {
  store_picture(design_, control_display_, &render::DesignSettings::texture_image_path,
                picture_file("Select Texture Image", kPngFiles, design_.texture_image_path));
  design_changed();
}

void ImagePreviewGenerator::choose_wear_texture() {
  store_picture(design_, control_display_, &render::DesignSettings::wear_texture_path,
                picture_file("Select Wear Texture Image", kPngFiles, design_.wear_texture_path));
  design_changed();
}

// The chosen path, or the empty text after a cancel. Each chooser opens in the folder of
// its current picture, else in the one where it was last answered.
std::string ImagePreviewGenerator::picture_file(const char* title, const char* file_type,
                                                const std::string& current) {
  if (dropped_picture_) {
    return std::exchange(dropped_picture_, std::nullopt).value();
  }
  return ask_file_to_open(nullptr, title, title, picture_patterns(file_type), current);
}

void ImagePreviewGenerator::drop_picture(const QString& button, const std::string& path) {
  static constexpr struct {
    const char* button;
    void (ImagePreviewGenerator::*picker)();
  } kPickers[] = {
      {"Stripe Image", &ImagePreviewGenerator::choose_stripe_image},
      {"Shape Image", &ImagePreviewGenerator::choose_shape_image},
      {"Background Image", &ImagePreviewGenerator::choose_bg_image},
      {"Dirt Texture", &ImagePreviewGenerator::choose_texture_image},
      {"Wear Texture", &ImagePreviewGenerator::choose_wear_texture},
  };
  for (const auto& picker : kPickers) {
    if (button == picker.button) {
      dropped_picture_ = path;
      (this->*picker.picker)();
      return;
    }
  }
}

}  // namespace zev::ui
