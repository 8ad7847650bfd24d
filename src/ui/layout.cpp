/*
 * Places widgets in Qt grids without spacing and makes margins by nesting: a child with a margin
 * goes into a holder with a grid of its own, and the holder takes the cell.
 */
#include "ui/layout.h"

#include <QGridLayout>
#include <QWidget>

namespace zev::ui {
namespace {

Qt::Alignment to_qt(Align align) {
  switch (align) {
    case Align::Left:
      return Qt::AlignLeft | Qt::AlignVCenter;
    case Align::Right:
      return Qt::AlignRight | Qt::AlignVCenter;
    case Align::Top:
      return Qt::AlignTop | Qt::AlignHCenter;
    case Align::TopLeft:
      return Qt::AlignTop | Qt::AlignLeft;
    case Align::Centre:
      return Qt::AlignCenter;
    case Align::Fill:
      // Without a horizontal flag Qt stretches the widget across the cell's width.
      return Qt::AlignVCenter;
  }
  return Qt::AlignCenter;
}

}  // namespace

QGridLayout* make_grid(QWidget* owner, int inner_margin) {
  auto* grid = new QGridLayout(owner);
  grid->setContentsMargins(inner_margin, inner_margin, inner_margin, inner_margin);
  grid->setSpacing(0);
  return grid;
}

void add_to_grid(QGridLayout* grid, QWidget* child, const Cell& cell) {
  // Qt grids have no per-child margin: a holder with that margin takes the cell.
  QWidget* placed = child;
  if (cell.margin > 0) {
    placed = new QWidget;
    auto* holder = make_grid(placed, cell.margin);
    holder->addWidget(child, 0, 0, to_qt(cell.align));
  }
  grid->addWidget(placed, cell.row, cell.column, 1, cell.column_span, to_qt(cell.align));
}

void keep_natural_size(QGridLayout* grid) {
  // rowCount() is one past the last row, so this must follow the last add_to_grid(): with rows 0
  // to 2 filled, row 3 stretches.
  grid->setRowStretch(grid->rowCount(), 1);
  grid->setColumnStretch(grid->columnCount(), 1);
}

}  // namespace zev::ui
