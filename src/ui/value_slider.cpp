/*
 * Pairs a slider with a label that repeats its value. The slider holds the only copy of the
 * number; the label follows it through valueChanged, except in show_value(), which silences the
 * signal and updates the label itself.
 */
#include "ui/value_slider.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>

namespace zev::ui {
namespace {

constexpr int kGrooveLength = 160;

}  // namespace

ValueSlider::ValueSlider(int min, int max, int value, QWidget* parent)
    : QWidget(parent), value_label_(new QLabel), slider_(new QSlider(Qt::Horizontal)) {
  slider_->setRange(min, max);
  slider_->setSingleStep(1);
  // A tenth of the range, but at least 1: 0 to 255 gives 25, while 0 to 5 would give 0.
  slider_->setPageStep(std::max(1, (max - min) / 10));
  slider_->setValue(value);
  slider_->setMinimumWidth(kGrooveLength);

  // Wide enough for every value of the range, so the groove never moves.
  const QFontMetrics metrics(value_label_->font());
  value_label_->setMinimumWidth(std::max(metrics.horizontalAdvance(QString::number(min)),
                                         metrics.horizontalAdvance(QString::number(max))));
  value_label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Set by hand because the connection below does not exist yet when the slider gets its first
  // value.
  value_label_->setNum(value);
  connect(slider_, &QSlider::valueChanged, value_label_,
          [label = value_label_](int now) { label->setNum(now); });

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(value_label_);
  row->addWidget(slider_);
  setFocusProxy(slider_);
}

int ValueSlider::value() const {
  return slider_->value();
}

void ValueSlider::show_value(int value) {
  const QSignalBlocker quiet(slider_);
  slider_->setValue(value);
  // Read back from the slider, which clamps: with a range of 0 to 10, a `value` of 12 shows 10.
  value_label_->setNum(slider_->value());
}

QString ValueSlider::shown_value() const {
  return value_label_->text();
}

}  // namespace zev::ui
