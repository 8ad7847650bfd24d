/*
 * Gives the controls in each group box under a frame their accessible names, reading the label in
 * column 0 of a grid row and passing its text to the slider or menu in column 1. The grids must be
 * filled before this runs, since names are copied from the labels once.
 */
#include "ui/accessible_names.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLayoutItem>
#include <QSlider>

#include "ui/text_label.h"
#include "ui/value_slider.h"

namespace zev::ui {
namespace {

// The control in a grid cell, looking through the holder that gives it a margin.
QWidget* control_at(const QGridLayout* grid, int row, int column) {
  const QLayoutItem* item = grid->itemAtPosition(row, column);
  QWidget* widget = item != nullptr ? item->widget() : nullptr;
  // Both types are ruled out before the layout is looked at, so neither is unwrapped even if it
  // has a one-item layout of its own.
  const bool holder = widget != nullptr && dynamic_cast<TextLabel*>(widget) == nullptr &&
                      dynamic_cast<ValueSlider*>(widget) == nullptr &&
                      widget->layout() != nullptr && widget->layout()->count() == 1;
  if (holder) {
    return widget->layout()->itemAt(0)->widget();
  }
  return widget;
}

// "Stripe Height:" names its slider "Stripe Height".
QString name_from_label(const QString& label) {
  return label.endsWith(':') ? label.chopped(1) : label;
}

void name_group(const QGridLayout* grid) {
  for (int row = 0; row < grid->rowCount(); ++row) {
    auto* label = dynamic_cast<TextLabel*>(control_at(grid, row, 0));
    // An empty first cell, or one with a button or check box, gives null here and leaves the row
    // alone.
    if (label == nullptr) {
      continue;
    }
    label->setAccessibleName(label->text());
    QWidget* beside = control_at(grid, row, 1);
    if (auto* slider = dynamic_cast<ValueSlider*>(beside)) {
      slider->slider()->setAccessibleName(name_from_label(label->text()));
    } else if (auto* menu = qobject_cast<QComboBox*>(beside)) {
      menu->setAccessibleName(name_from_label(label->text()));
    }
  }
}

}  // namespace

void name_controls(QWidget* controls_frame) {
  for (const QGroupBox* group : controls_frame->findChildren<QGroupBox*>()) {
    // A group with no layout, or with one that is not a grid, gives null and is skipped.
    if (const auto* grid = qobject_cast<const QGridLayout*>(group->layout())) {
      name_group(grid);
    }
  }
}

}  // namespace zev::ui
