#include "io/picture_reader.h"

#include <filesystem>

#include "io/picture_file.h"

namespace zev::io {

bool PictureReader::exists(const std::string& path) const {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::path(path), error);
}

render::Picture PictureReader::read(const std::string& path) const {
  return decode_picture(read_picture_file(path), path);
}

}  // namespace zev::io
