#pragma once
// Failures never cross the Qt event loop as exceptions: every event handler runs
// through guarded(), which reports a failure as one line on standard error
// ("<what> failed: <why>") and lets the program go on. An action that the user starts
// with a button or a key runs through guarded_with_warning(), which also tells the user
// in a warning box over the window, which stays usable. The box's title is a short
// sentence naming the action that did not happen, such as "Set Not Created".

#include <exception>
#include <string>
#include <string_view>
#include <utility>

class QMessageBox;
class QString;
class QWidget;

namespace zev::ui {

void report_failure(std::string_view what, std::string_view why);

// `why` as a sentence for the window: a capital first letter and a full stop.
QString as_sentence(std::string_view why);

// A box title made from `what`, the action in words: "Opening a design" gives
// "Opening a Design Failed".
std::string failure_title(std::string_view what);

// The box's text as plain text (a quoted path is never taken for markup) that the user
// can select with the mouse and copy.
void show_text_plain_and_copyable(QMessageBox& box);

// The warning box of guarded_with_warning(): titled `title`, saying `why`.
void warn_failure(QWidget* window, std::string_view title, std::string_view why);

template <typename Action>
void guarded(std::string_view what, Action&& action) noexcept {
  try {
    action();
  } catch (const std::exception& error) {
    report_failure(what, error.what());
  } catch (...) {
    report_failure(what, "unknown error");
  }
}

template <typename Action>
void guarded_with_warning(std::string_view what, std::string_view title, QWidget* window,
                          Action&& action) noexcept {
  std::string why;
  try {
    action();
    return;
  } catch (const std::exception& error) {
    why = error.what();
  } catch (...) {
    why = "unknown error";
  }
  report_failure(what, why);
  // The box runs its own event loop, so it opens only once the handler has unwound.
  guarded(what, [&] { warn_failure(window, title, why); });
}

// The same, titled failure_title(what).
template <typename Action>
void guarded_with_warning(std::string_view what, QWidget* window, Action&& action) noexcept {
  std::string title;
  guarded(what, [&] { title = failure_title(what); });
  guarded_with_warning(what, title, window, std::forward<Action>(action));
}

}  // namespace zev::ui
