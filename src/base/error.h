#pragma once
// The one error type of the program. An expected failure (a picture that cannot be
// read, a scale to size 0, a file that cannot be written, a tool that cannot be
// started) throws it with a message that names the file and the cause. The event
// handler that started the work catches it and reports it on standard error.

#include <stdexcept>
#include <string>

namespace zev {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zev
