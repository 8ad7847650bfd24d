#pragma once
// A picture source that keeps nothing: every read decodes the file again (PNG through
// libpng, JPEG through libjpeg-turbo, other formats through Qt's readers) into straight
// RGBA. The editor and zev-render read through io::PictureStore, which keeps pictures
// between refreshes; this one serves where nothing is to be kept.

#include <string>

#include "render/picture_source.h"

namespace zev::io {

class PictureReader final : public render::PictureSource {
 public:
  bool exists(const std::string& path) const override;
  render::SharedPicture read(const std::string& path) const override;
};

}  // namespace zev::io
