#include "ui/preview_canvas.h"

#include <QFont>
#include <QPainter>
#include <QPen>
#include <QTextOption>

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
  failure_.clear();
  update();
}

void PreviewCanvas::show_failure(const QString& message) {
  showing_ = false;
  failure_ = message;
  update();
}

// The message in the window's text colour on its base colour, framed, over the whole
// canvas; a long file name breaks where it must rather than running off the edge.
void PreviewCanvas::paint_failure(QPainter& painter) const {
  const QRect frame = rect().adjusted(0, 0, -1, -1);
  painter.fillRect(frame, palette().color(QPalette::Base));
  painter.setPen(QPen(palette().color(QPalette::Mid), 1));
  painter.drawRect(frame);
  QFont font = painter.font();
  font.setPointSizeF(font.pointSizeF() * 1.2);
  painter.setFont(font);
  painter.setPen(palette().color(QPalette::Text));
  QTextOption layout(Qt::AlignCenter);
  layout.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  painter.drawText(QRectF(rect().adjusted(24, 16, -24, -16)), failure_, layout);
}

void PreviewCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!failure_.isEmpty()) {
    paint_failure(painter);
    return;
  }
  if (!showing_) {
    return;
  }
  for (std::size_t slot = 0; slot < images_.size(); ++slot) {
    painter.drawImage(kSlotLeft[slot], 0, images_[slot]);
  }
}

}  // namespace zev::ui
