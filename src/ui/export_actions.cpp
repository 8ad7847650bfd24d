#include "ui/image_preview_generator.h"

namespace zev::ui {

// Set export and the sibling tool launcher come with the export.
void ImagePreviewGenerator::run_insignia_script() {}
void ImagePreviewGenerator::create_mod() {}

}  // namespace zev::ui
