#include "ui/image_preview_generator.h"

namespace zev::ui {

// The seven control groups come with the control panel.
void ImagePreviewGenerator::build_control_panel(QWidget*) {}

}  // namespace zev::ui
