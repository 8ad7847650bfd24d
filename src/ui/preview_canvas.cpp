#include "ui/preview_canvas.h"

#include <QPainter>
#include <cstring>

namespace zev::ui {

QImage to_displayable(const render::Raster& image) {
  QImage out(image.width(), image.height(), QImage::Format_RGBA8888);
  const auto row_bytes = static_cast<std::size_t>(image.width()) * sizeof(render::Rgba);
  for (int y = 0; y < image.height(); ++y) {
    std::memcpy(out.scanLine(y), image.row(y).data(), row_bytes);
  }
  // Premultiplied once here, so painting needs no conversion.
  return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

PreviewCanvas::PreviewCanvas(QWidget* parent) : QWidget(parent) {
  setFixedSize(kWidth, kHeight);
  setFocusPolicy(Qt::NoFocus);
}

void PreviewCanvas::clear() {
  showing_ = false;
  update();
}

void PreviewCanvas::show_previews(PreviewImages images) {
  images_ = std::move(images);
  showing_ = true;
  update();
}

void PreviewCanvas::paintEvent(QPaintEvent*) {
  if (!showing_) {
    return;
  }
  QPainter painter(this);
  for (std::size_t slot = 0; slot < images_.size(); ++slot) {
    painter.drawImage(kSlotLeft[slot], 0, images_[slot]);
  }
}

}  // namespace zev::ui
