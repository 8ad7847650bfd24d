#include "io/picture_file.h"

#include "io/picture_limits.h"
#include "io/regular_file.h"

namespace zev::io {

QByteArray read_picture_file(const std::string& path) {
  return read_regular_file(path, allocation_limit_bytes(), "picture");
}

}  // namespace zev::io
