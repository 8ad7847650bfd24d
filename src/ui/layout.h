#pragma once
// Grid placement as the panel's layout rules have it: every column as wide as its
// widest cell and every row as tall as its tallest, a cell being a child with its
// margins; a child keeps its natural size and sits in its cell as its alignment says.
// The margin lies outside the child and inside its cell, on all four sides.

class QGridLayout;
class QScrollArea;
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

// A grid on `owner` with no spacing and `inner_margin` pixels around it.
QGridLayout* make_grid(QWidget* owner, int inner_margin);

void add_to_grid(QGridLayout* grid, QWidget* child, const Cell& cell);

// Room beyond the natural size goes to an empty row and column after the last ones,
// so the children stay where they are, packed into the top-left corner.
void keep_natural_size(QGridLayout* grid);

// A frameless scroll area around `content` that asks for the whole natural size of
// `content` (never less, so that no control is squeezed or overlaps another) as long as
// the screen has room for it beside `above` (the menu bar); on a smaller screen it asks
// for what fits, and `content` scrolls.
QScrollArea* scroll_area_for(QWidget* content, const QWidget* above);

}  // namespace zev::ui
