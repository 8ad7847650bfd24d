/*
 * Splits the text into lines once, then measures and paints those lines with the same font
 * metrics, so that the size asked for and the drawing agree.
 */
#include "ui/text_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace zev::ui {

TextLabel::TextLabel(const QString& text, QWidget* parent)
    : QWidget(parent), text_(text), lines_(text.split('\n')) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TextLabel::sizeHint() const {
  const QFontMetrics metrics(font());
  int width = 0;
  for (const QString& line : lines_) {
    // horizontalAdvance() counts every space, leading and trailing alike.
    width = std::max(width, metrics.horizontalAdvance(line));
  }
  // Empty text still splits into one empty line, so the height is never zero.
  return {width, static_cast<int>(lines_.size()) * metrics.height()};
}

void TextLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  const QFontMetrics metrics(font());
  const int top = (height() - sizeHint().height()) / 2;
  for (int i = 0; i < lines_.size(); ++i) {
    const QString& line = lines_[i];
    const int left = (width() - metrics.horizontalAdvance(line)) / 2;
    // The point is the left end of the baseline, hence the ascent: with height 15, ascent 12 and
    // top 0, the second line sits at 27.
    painter.drawText(QPoint(left, top + i * metrics.height() + metrics.ascent()), line);
  }
}

void TextLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    // The size hint depends on the font, so the layout must ask again.
    updateGeometry();
  }
  QWidget::changeEvent(event);
}

}  // namespace zev::ui
