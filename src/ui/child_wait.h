#pragma once
// How the window waits for a sibling tool: on the event thread, as before, but showing
// that it waits. The window is disabled (greyed) and keeps repainting, so no stale pixels
// stay where another window was; the busy cursor shows over it; and every mouse, key or
// close event given to the program meanwhile is dropped, never applied later.

class QProcess;
class QWidget;

namespace zev::ui {

// Returns once `child` has ended.
void wait_with_window_disabled(QWidget* window, QProcess& child);

// The busy cursor over the program's windows while it lives.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace zev::ui
