#pragma once
// The program's picture source: decodes files with Qt's image readers (PNG, JPEG and
// whatever else Qt reads) and converts them to straight RGBA.

#include <string>

#include "render/picture_source.h"

namespace zev::io {

class PictureReader final : public render::PictureSource {
 public:
  bool exists(const std::string& path) const override;
  render::SharedPicture read(const std::string& path) const override;
};

}  // namespace zev::io
