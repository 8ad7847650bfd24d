#include "io/set_file_name.h"

namespace zev::io {

std::string set_file_name(const std::string& set_name, int columns) {
  return set_name + "_" + std::to_string(columns) + ".png";
}

}  // namespace zev::io
