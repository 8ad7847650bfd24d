#pragma once
// Failures never cross the Qt event loop as exceptions: every event handler runs
// through guarded(), which reports a failure as one line on standard error
// ("<what> failed: <why>") and lets the program go on.

#include <exception>
#include <string_view>

namespace zev::ui {

void report_failure(std::string_view what, std::string_view why);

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

}  // namespace zev::ui
