#pragma once
// How pictures reach the render core. The core asks at the moment a render needs a
// file, every time: nothing is cached between stripes, renders or refreshes, so a
// file changed on disk shows at the next render. The program's source decodes files
// (io/); tests hand in generated pictures.

#include <string>

#include "render/raster.h"

namespace zev::render {

struct Picture {
  Raster pixels;         // converted to straight RGBA; no transparency in the file means alpha 255
  bool indexed = false;  // stored with a colour palette or one bit per pixel
};

class PictureSource {
 public:
  virtual ~PictureSource() = default;

  // Whether `path` names something that exists now: a file or a directory.
  virtual bool exists(const std::string& path) const = 0;

  // Reads and decodes the picture. Throws zev::Error naming the file and the cause
  // when it cannot be read or decoded (a directory, a damaged file, no permission).
  virtual Picture read(const std::string& path) const = 0;
};

// An image path counts when it is non-empty and names something that exists.
inline bool path_counts(const PictureSource& source, const std::string& path) {
  return !path.empty() && source.exists(path);
}

}  // namespace zev::render
