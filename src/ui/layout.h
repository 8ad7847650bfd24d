#pragma once
// Grid placement with a margin around a child and an alignment inside its cell.
// The margin lies outside the child and inside its cell, on all four sides.

class QGridLayout;
class QWidget;

namespace zev::ui {

enum class Align { Left, Right, Top, TopLeft, Centre, Fill };

struct Cell {
  int row = 0;
  int column = 0;
  int margin = 0;
  Align align = Align::Centre;
  int column_span = 1;
};

void add_to_grid(QGridLayout* grid, QWidget* child, const Cell& cell);

}  // namespace zev::ui
