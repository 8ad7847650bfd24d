/*
 * Holds three preview images and paints them blended over a plain or checkered backdrop, or paints
 * a failure message in their place. The public calls only change state and ask for an update; the
 * blending waits for paintEvent(), which keeps the blended copies and the backdrop until the
 * images or the look change. A null entry in shown_ is the sign that a preview must be blended
 * again.
 */
#include "ui/preview_canvas.h"

#include <QFont>
#include <QPainter>
#include <QPen>
#include <QTextOption>

namespace zev::ui {

// Format_ARGB32 holds straight alpha, which over_backdrop() relies on when it weighs each channel
// by alpha; a premultiplied format would apply the alpha twice.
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

// Each channel c of alpha a over the backdrop's b, rounded to nearest:
// (c a + b (255 - a)) / 255. The painter's own blending goes through premultiplied
// colour and rounds twice, which differs by one here and there, and between its builds.
QImage over_backdrop(const QImage& image, const QImage& backdrop) {
  // Both images are read as 32-bit pixels at the same positions, so the backdrop must be at least
  // as large as the image.
  QImage out(image.size(), QImage::Format_RGB32);
  // Adding 127 turns the cut of integer division into rounding: c = 200, b = 101, a = 128 gives
  // 38427, and (38427 + 127) / 255 is 151, where 38427 / 255 would be cut to 150. Alpha 255 gives
  // exactly c, and alpha 0 exactly b.
  const auto blend = [](int c, int b, int a) { return (c * a + b * (255 - a) + 127) / 255; };
  for (int y = 0; y < image.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    const auto* under = reinterpret_cast<const QRgb*>(backdrop.constScanLine(y));
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int a = qAlpha(in[x]);
      line[x] =
          qRgb(blend(qRed(in[x]), qRed(under[x]), a), blend(qGreen(in[x]), qGreen(under[x]), a),
               blend(qBlue(in[x]), qBlue(under[x]), a));
    }
  }
  return out;
}

const char* const kSlotNames[] = {"Preview with 1 stripe", "Preview with 2 stripes",
                                  "Preview with 3 stripes"};

}  // namespace

PreviewCanvas::PreviewCanvas(QWidget* parent) : QWidget(parent) {
  setFixedSize(kWidth + 2 * kRim, kHeight + 2 * kRim);
  setFocusPolicy(Qt::NoFocus);
  setAccessibleName("Previews");
  // These children draw nothing; they give screen readers one named area for each preview, and let
  // the mouse through to the canvas.
  for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
    slots_[slot] = new QWidget(this);
    slots_[slot]->setGeometry(kRim + kSlotLeft[slot], kRim, kSlotSize, kSlotSize);
    slots_[slot]->setAttribute(Qt::WA_TransparentForMouseEvents);
    slots_[slot]->setAccessibleName(kSlotNames[slot]);
    slots_[slot]->hide();
  }
}

// images_ and failure_ are left alone, so a failure shown before is still painted after this.
void PreviewCanvas::clear() {
  showing_ = false;
  show_slots(false);
  update();
}

void PreviewCanvas::show_previews(PreviewImages images) {
  images_ = std::move(images);
  // paintEvent() blends only null entries, so without this reset it would go on drawing the old
  // previews.
  shown_ = {};
  showing_ = true;
  failure_.clear();
  setAccessibleName("Previews");
  setAccessibleDescription({});
  show_slots(true);
  update();
}

void PreviewCanvas::show_failure(const QString& message) {
  showing_ = false;
  failure_ = message;
  // replace() changes the text in place, so the name is made from a copy and the description keeps
  // its line breaks.
  QString one_line = message;
  setAccessibleName(one_line.replace('\n', ' '));
  setAccessibleDescription(message);
  show_slots(false);
  update();
}

// The blended copies need no reset here: paintEvent() notices that the look has changed.
void PreviewCanvas::show_checkerboard(bool shown) {
  checkerboard_ = shown;
  update();
}

void PreviewCanvas::show_slots(bool shown) {
  for (QWidget* slot : slots_) {
    slot->setVisible(shown);
  }
}

QImage PreviewCanvas::backdrop() const {
  QImage backdrop(kSlotSize, kSlotSize, QImage::Format_RGB32);
  if (!checkerboard_) {
    backdrop.fill(palette().color(backgroundRole()).rgb());
    return backdrop;
  }
  for (int y = 0; y < kSlotSize; ++y) {
    auto* line = reinterpret_cast<QRgb*>(backdrop.scanLine(y));
    for (int x = 0; x < kSlotSize; ++x) {
      // The squares' column and row numbers are added, and an even sum is light: (7, 0) gives 0,
      // light; (8, 0) gives 1, dark; (8, 8) gives 2, light again.
      line[x] = ((x / kCheckerSquare + y / kCheckerSquare) % 2 == 0) ? kCheckerLight : kCheckerDark;
    }
  }
  return backdrop;
}

// One pixel around each 256 x 256 square, in the gaps and the rim.
void PreviewCanvas::paint_frames(QPainter& painter) const {
  for (const int left : kSlotLeft) {
    const QRect square(left, 0, kSlotSize, kSlotSize);
    // For the first slot this runs from -1 to 256 both ways; right() and bottom() are the last
    // pixel inside, so the four strips stay off the preview.
    const QRect frame = square.adjusted(-1, -1, 1, 1);
    painter.fillRect(frame.left(), frame.top(), frame.width(), 1, QColor(kFrame));
    painter.fillRect(frame.left(), frame.bottom(), frame.width(), 1, QColor(kFrame));
    painter.fillRect(frame.left(), frame.top(), 1, frame.height(), QColor(kFrame));
    painter.fillRect(frame.right(), frame.top(), 1, frame.height(), QColor(kFrame));
  }
}

// The message in the window's text colour on its base colour, framed, over the whole
// canvas; a long file name breaks where it must rather than running off the edge.
void PreviewCanvas::paint_failure(QPainter& painter) const {
  const QRect area(0, 0, kWidth, kHeight);
  // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size, so it
  // is made one smaller to end at column 797 and row 255.
  const QRect frame = area.adjusted(0, 0, -1, -1);
  painter.fillRect(frame, palette().color(QPalette::Base));
  painter.setPen(QPen(palette().color(QPalette::Mid), 1));
  painter.drawRect(frame);
  QFont font = painter.font();
  font.setPointSizeF(font.pointSizeF() * 1.2);
  painter.setFont(font);
  painter.setPen(palette().color(QPalette::Text));
  QTextOption layout(Qt::AlignCenter);
  layout.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  painter.drawText(QRectF(area.adjusted(24, 16, -24, -16)), failure_, layout);
}

void PreviewCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // From here on, coordinates are those of the drawing area, and -1 falls on the widget's rim.
  painter.translate(kRim, kRim);
  // The failure is tested first because showing_ is false while one is shown.
  if (!failure_.isEmpty()) {
    paint_failure(painter);
    return;
  }
  if (!showing_) {
    return;
  }
  // Comparing the look at each paint also catches a changed palette. shown_look_ starts empty, so
  // the first paint of previews makes the backdrop.
  const std::pair look{checkerboard_, palette().color(backgroundRole()).rgb()};
  if (look != shown_look_) {
    shown_over_ = backdrop();
    shown_look_ = look;
    // The copies were blended over the old backdrop and must be made again.
    shown_ = {};
  }
  for (std::size_t slot = 0; slot < images_.size(); ++slot) {
    if (shown_[slot].isNull()) {
      shown_[slot] = over_backdrop(images_[slot], shown_over_);
    }
    painter.drawImage(kSlotLeft[slot], 0, shown_[slot]);
  }
  if (checkerboard_) {
    paint_frames(painter);
  }
}

}  // namespace zev::ui
