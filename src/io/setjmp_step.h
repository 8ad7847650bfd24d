#pragma once
// libpng and libjpeg report a failure by a longjmp to a buffer that the caller set up.

#include <csetjmp>

namespace zev::io {

// Runs `step`, whose library calls may jump back to `buffer` on failure; false when they
// did. Nothing with a destructor may live inside `step` across the calls that can jump.
template <typename Step>
bool run_step(std::jmp_buf& buffer, const Step& step) {
  if (setjmp(buffer) != 0) {
    return false;
  }
  step();
  return true;
}

}  // namespace zev::io
