#include "io/picture_reader.h"

#include <filesystem>
#include <memory>
#include <string>

#include "io/picture_file.h"

namespace zev::io {

bool PictureReader::exists(const std::string& path) const {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::path(path), error);
}

render::SharedPicture PictureReader::read(const std::string& path) const {
  return std::make_shared<const render::Picture>(decode_picture(read_picture_file(path), path));
}

}  // namespace zev::io
