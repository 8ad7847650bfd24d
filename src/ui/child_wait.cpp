#include "ui/child_wait.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPointer>
#include <QProcess>
#include <QWidget>

namespace zev::ui {
namespace {

// Long enough to cost nothing, short enough that a repaint comes without a visible delay.
constexpr int kWaitSliceMs = 20;
// A killed process is gone at once unless the system holds it (a hung disk): the
// program's own ending does not wait for that.
constexpr int kKilledWaitMs = 1000;

// The tool being waited for (one at a time: the window is disabled meanwhile).
QProcess* waited_tool = nullptr;
bool ended_on_request = false;

class WaitedTool {
 public:
  explicit WaitedTool(QProcess& child) {
    waited_tool = &child;
    ended_on_request = false;
  }
  ~WaitedTool() { waited_tool = nullptr; }
  WaitedTool(const WaitedTool&) = delete;
  WaitedTool& operator=(const WaitedTool&) = delete;
};

bool is_user_input(const QEvent& event) {
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::NativeGesture:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    case QEvent::Close:
      return event.spontaneous();  // from the window manager's close button
    default:
      return false;
  }
}

// Drops the user's input to every object of the program while it lives.
class InputDropper : public QObject {
 public:
  InputDropper() { QCoreApplication::instance()->installEventFilter(this); }
  ~InputDropper() override { QCoreApplication::instance()->removeEventFilter(this); }
  InputDropper(const InputDropper&) = delete;
  InputDropper& operator=(const InputDropper&) = delete;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (!is_user_input(*event)) {
      return false;
    }
    // A dropped close is a refused one: Qt's own closing of every window (at the end of
    // the Windows session) would otherwise take the unclosed window for closed and try
    // it again for ever.
    if (event->type() == QEvent::Close) {
      event->ignore();
    }
    return true;
  }
};

// Disabling takes the focus away; it goes back to the control that had it.
class DisabledWindow {
 public:
  explicit DisabledWindow(QWidget* window) : window_(window), focus_(window->focusWidget()) {
    window_->setEnabled(false);
  }
  ~DisabledWindow() {
    window_->setEnabled(true);
    if (focus_ != nullptr) {
      focus_->setFocus();
    }
  }
  DisabledWindow(const DisabledWindow&) = delete;
  DisabledWindow& operator=(const DisabledWindow&) = delete;

 private:
  QWidget* window_;
  QPointer<QWidget> focus_;
};

}  // namespace

BusyCursor::BusyCursor() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
  QApplication::restoreOverrideCursor();
}

// Every event is handled between slices of the wait, as it comes: paints, exposures,
// timers and the termination signals' notifier run, and input meets the dropper. Input is
// not held back for later (ExcludeUserInputEvents), since held input can outlast the
// wait: the X11 connection hands it over only at its next activity, in the main loop.
void wait_with_window_disabled(QWidget* window, QProcess& child) {
  const InputDropper dropper;
  const DisabledWindow disabled(window);
  const BusyCursor busy;
  const WaitedTool waited(child);
  while (child.state() != QProcess::NotRunning) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    child.waitForFinished(kWaitSliceMs);
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void end_waited_tool() {
  if (waited_tool == nullptr || waited_tool->state() == QProcess::NotRunning) {
    return;
  }
  ended_on_request = true;
  waited_tool->terminate();
  if (!waited_tool->waitForFinished(kToolGraceMs)) {
    waited_tool->kill();
    waited_tool->waitForFinished(kKilledWaitMs);
  }
}

bool tool_ended_on_request() {
  return ended_on_request;
}

}  // namespace zev::ui
