#pragma once
// A horizontal integer slider that shows its current value beside the groove. It steps
// by 1 and reaches both ends of its range exactly; keyboard focus goes to the slider,
// so arrows, Page Up/Down, Home and End drive it.

#include <QWidget>

class QLabel;
class QSlider;

namespace zev::ui {

class ValueSlider : public QWidget {
 public:
  ValueSlider(int min, int max, int value, QWidget* parent = nullptr);

  int value() const;
  // Moves the handle and the shown value to `value` without signalling a change.
  void show_value(int value);
  QString shown_value() const;
  QSlider* slider() const { return slider_; }

 private:
  QLabel* value_label_;
  QSlider* slider_;
};

}  // namespace zev::ui
