#include "ui/preview_canvas.h"

#include <QFont>
#include <QPainter>
#include <QPen>
#include <QTextOption>

namespace zev::ui {

QImage to_displayable(const render::Raster& image) {
  QImage out(image.width(), image.height(), QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    const auto row = image.row(y);
    for (std::size_t x = 0; x < row.size(); ++x) {
      const render::Rgba p = row[x];
      line[x] = qRgba(p.r, p.g, p.b, p.a);
    }
  }
  return out;
}

namespace {

// Each channel c of alpha a over the background's b, rounded to nearest:
// (c a + b (255 - a)) / 255. The painter's own blending goes through premultiplied
// colour and rounds twice, which differs by one here and there, and between its builds.
QImage over_background(const QImage& image, QRgb background) {
  QImage out(image.size(), QImage::Format_RGB32);
  const auto blend = [](int c, int b, int a) { return (c * a + b * (255 - a) + 127) / 255; };
  for (int y = 0; y < image.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int a = qAlpha(in[x]);
      line[x] =
          qRgb(blend(qRed(in[x]), qRed(background), a), blend(qGreen(in[x]), qGreen(background), a),
               blend(qBlue(in[x]), qBlue(background), a));
    }
  }
  return out;
}

}  // namespace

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
  shown_ = {};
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
  const QRgb background = palette().color(backgroundRole()).rgb();
  for (std::size_t slot = 0; slot < images_.size(); ++slot) {
    if (shown_[slot].isNull() || shown_over_ != background) {
      shown_[slot] = over_background(images_[slot], background);
    }
    painter.drawImage(kSlotLeft[slot], 0, shown_[slot]);
  }
  shown_over_ = background;
}

}  // namespace zev::ui
