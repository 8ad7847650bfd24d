#include "export/termination_signal.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cstring>
#endif

namespace zev::sibling_tools {

std::string termination_signal_text(int code) {
#ifdef Q_OS_UNIX
  return "signal " + std::to_string(code) + " (" + ::strsignal(code) + ")";
#else
  return "crash code " + std::to_string(code);
#endif
}

}  // namespace zev::sibling_tools
