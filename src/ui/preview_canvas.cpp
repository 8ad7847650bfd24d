#include "ui/preview_canvas.h"

#include <QPainter>

namespace zev::ui {

QImage to_displayable(const render::Raster& image) {
  // Premultiplied ARGB is what the screen paints without converting.
  QImage out(image.width(), image.height(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    const auto row = image.row(y);
    for (std::size_t x = 0; x < row.size(); ++x) {
      const render::Rgba p = row[x];
      line[x] = qPremultiply(qRgba(p.r, p.g, p.b, p.a));
    }
  }
  return out;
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
