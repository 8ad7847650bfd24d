#pragma once
// A start-up that fails after the toolkit is up (a working folder that cannot hold the
// game resource folder, support files that cannot be unpacked) is told in a box as well
// as on standard error, since a program started from a desktop has no terminal. The
// program ends once the box is dismissed.

#include <string_view>

namespace zev::ui {

// Shows why the editor cannot start, naming the working folder whole. Shows nothing on
// a platform without a screen ("offscreen", "minimal"), where no one could dismiss it.
void tell_start_up_failure(std::string_view why);

}  // namespace zev::ui
