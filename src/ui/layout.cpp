#include "ui/layout.h"

#include <QEvent>
#include <QGridLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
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

class FittingScrollArea : public QScrollArea {
 public:
  explicit FittingScrollArea(const QWidget* above) : above_(above) {}

  QSize sizeHint() const override {
    const int frame = 2 * frameWidth();
    QSize wanted = widget()->sizeHint() + QSize(frame, frame);
    const QSize fits = room();
    // A scroll bar that must show takes room from the other direction.
    if (wanted.width() > fits.width()) {
      wanted.rheight() += horizontalScrollBar()->sizeHint().height();
    }
    if (wanted.height() > fits.height()) {
      wanted.rwidth() += verticalScrollBar()->sizeHint().width();
    }
    return wanted.boundedTo(fits);
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  // The content's natural size changes with what it shows (a line that appears, a text
  // that wraps): the window then asks this area again for its size.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
      updateGeometry();
    }
    return QScrollArea::eventFilter(watched, event);
  }

 private:
  // The screen's free area less the window's decorations and what stands above.
  QSize room() const {
    const QWidget* top = window();
    const QSize decorations = top->frameGeometry().size() - top->geometry().size();
    const QSize free = screen()->availableSize() - decorations;
    return {free.width(), free.height() - (above_ != nullptr ? above_->sizeHint().height() : 0)};
  }

  const QWidget* above_;
};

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

QScrollArea* scroll_area_for(QWidget* content, const QWidget* above) {
  auto* area = new FittingScrollArea(above);
  area->setFrameShape(QFrame::NoFrame);
  area->setFocusPolicy(Qt::NoFocus);  // Tab goes to the controls, not to the area
  // Never shrunk below its natural size: beyond that the area scrolls.
  content->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
  area->setWidget(content);
  area->setWidgetResizable(true);
  return area;
}

}  // namespace zev::ui
