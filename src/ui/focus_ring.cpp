/*
 * Rings whichever control inside a content widget has the keyboard focus. A single ring serves the
 * whole content: the handler on the application's focusChanged signal passes each newly focused
 * control to setWidget(), or null to take the ring away, and paintEvent() then fills four bars
 * along the frame's edges.
 */
#include "ui/focus_ring.h"

#include <QApplication>
#include <QFocusFrame>
#include <QPainter>
#include <QPointer>

namespace zev::ui {
namespace {

constexpr int kRingWidth = 2;

// Qt's focus frame follows its widget as it moves, resizes and hides, and lets the mouse
// through; only what it paints is ours.
class FocusRing : public QFocusFrame {
 public:
  explicit FocusRing(QWidget* parent) : QFocusFrame(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    if (widget() == nullptr) {
      return;
    }
    QPainter painter(this);
    const QColor colour = palette().color(QPalette::Highlight);
    const QRect r = rect();
    painter.fillRect(r.left(), r.top(), r.width(), kRingWidth, colour);
    // QRect::bottom() is the last row inside, hence the + 1: at height 30 it is 29, and the bar
    // fills rows 28 and 29.
    painter.fillRect(r.left(), r.bottom() - kRingWidth + 1, r.width(), kRingWidth, colour);
    painter.fillRect(r.left(), r.top(), kRingWidth, r.height(), colour);
    painter.fillRect(r.right() - kRingWidth + 1, r.top(), kRingWidth, r.height(), colour);
  }
};

}  // namespace

void show_keyboard_focus(QWidget* content) {
  auto* ring = new FocusRing(content);
  ring->hide();
  const QPointer<QWidget> watched(content);
  QObject::connect(
      qApp, &QApplication::focusChanged, ring, [ring, watched](QWidget*, QWidget* now) {
        const bool ours = now != nullptr && watched != nullptr && watched->isAncestorOf(now) &&
                          now->focusPolicy() != Qt::NoFocus;
        ring->setWidget(ours ? now : nullptr);
      });
}

}  // namespace zev::ui
