#include "ui/image_preview_generator.h"

namespace zev::ui {

// The colour and file choosers come with the control panel.
void ImagePreviewGenerator::choose_color(const std::string&) {}
void ImagePreviewGenerator::choose_stripe_image() {}
void ImagePreviewGenerator::choose_shape_image() {}
void ImagePreviewGenerator::choose_bg_image() {}
void ImagePreviewGenerator::choose_texture_image() {}
void ImagePreviewGenerator::choose_wear_texture() {}

}  // namespace zev::ui
