#pragma once
// The status line under the previews: while a picture that the design uses is missing,
// it says which picture and which file, since the render goes on without it and the
// previews alone do not show why. Hidden while every such picture is there.

#include <QWidget>

#include "render/design_settings.h"
#include "ui/bound_controls.h"

class QGridLayout;
class QLabel;

namespace zev::ui {

class MissingPictureLine : public QWidget {
 public:
  explicit MissingPictureLine(QWidget* parent = nullptr);

  // Shows the pictures of `design` that are missing now, or hides the line.
  void show_for(const render::DesignSettings& design);

  QString text() const;

 private:
  QLabel* icon_;
  QLabel* text_;
};

// Puts the line in `row` of `grid`, below the canvas and as wide as it, shown for the
// design in every view of `display`.
void add_missing_picture_line(QGridLayout* grid, int row, ControlDisplay& display);

}  // namespace zev::ui
