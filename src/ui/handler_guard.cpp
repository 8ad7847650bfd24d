#include "ui/handler_guard.h"

#include <iostream>

namespace zev::ui {

void report_failure(std::string_view what, std::string_view why) {
  std::cerr << what << " failed: " << why << std::endl;
}

}  // namespace zev::ui
