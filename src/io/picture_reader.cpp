/*
 * Loads the whole file into memory before decoding it, so two reads of one path give two separate
 * picture objects.
 */
#include "io/picture_reader.h"

#include <memory>
#include <string>

#include "io/picture_file.h"
#include "platform/platform.h"

namespace zev::io {

bool PictureReader::exists(const std::string& path) const {
  return platform::names_something(path);
}

render::SharedPicture PictureReader::read(const std::string& path) const {
  return std::make_shared<const render::Picture>(decode_picture(read_picture_file(path), path));
}

}  // namespace zev::io
