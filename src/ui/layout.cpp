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
      return Qt::AlignVCenter;
  }
  return Qt::AlignCenter;
}

}  // namespace

void add_to_grid(QGridLayout* grid, QWidget* child, const Cell& cell) {
  // Qt grids have no per-child margin: a holder with that margin takes the cell.
  QWidget* placed = child;
  if (cell.margin > 0) {
    placed = new QWidget;
    auto* holder = new QGridLayout(placed);
    holder->setContentsMargins(cell.margin, cell.margin, cell.margin, cell.margin);
    holder->setSpacing(0);
    holder->addWidget(child, 0, 0, to_qt(cell.align));
  }
  grid->addWidget(placed, cell.row, cell.column, 1, cell.column_span, to_qt(cell.align));
}

}  // namespace zev::ui
