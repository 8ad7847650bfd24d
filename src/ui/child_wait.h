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

// How long a tool asked to end may take before it is forced to.
inline constexpr int kToolGraceMs = 2500;

// For a request to end the program: ends the tool that wait_with_window_disabled waits
// for, if one runs. It is asked to end (QProcess::terminate) and, should it still run
// kToolGraceMs later, forced to (QProcess::kill); this returns once it has ended, or soon
// after a kill that it outlives. Its files are left as it left them.
void end_waited_tool();

// Whether end_waited_tool() ended the last tool waited for: its failure is then no news
// to tell the user.
bool tool_ended_on_request();

// The busy cursor over the program's windows while it lives.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace zev::ui
