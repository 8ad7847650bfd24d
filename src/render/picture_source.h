#pragma once
// How pictures reach the render core. The core asks at the moment a render needs a
// file, every time, and the source answers with the file as it is on disk now. A
// source may keep decoded pictures and scaled results between renders, but only ever
// hands out what the file's current bytes give: the program's source (io/picture_store.h)
// reads the file every time and decodes only bytes that it has not decoded before.
// Tests hand in generated pictures.
//
// Pictures and scaled results are shared and immutable: a picture handed out once may be
// handed out again, to this render or a later one, without a copy.

#include <memory>
#include <string>

#include "render/raster.h"
#include "render/resample.h"

namespace zev::render {

struct Picture {
  Raster pixels;         // converted to straight RGBA; no transparency in the file means alpha 255
  bool indexed = false;  // stored with a colour palette or one bit per pixel
  Opacity opacity = Opacity::unknown;  // opaque when every alpha is 255, as the decoder found
};

using SharedPicture = std::shared_ptr<const Picture>;
using SharedRaster = std::shared_ptr<const Raster>;

struct ScaleRequest;  // scaled_picture.h

class PictureSource {
 public:
  virtual ~PictureSource() = default;

  // Whether `path` names something that exists now: a file or a directory.
  virtual bool exists(const std::string& path) const = 0;

  // Reads and decodes the picture. Throws zev::Error naming the file and the cause
  // when it cannot be read or decoded (a directory, a damaged file, no permission).
  virtual SharedPicture read(const std::string& path) const = 0;

  // `picture`, which this source handed out, scaled as `request` says. This default
  // scales every time; a source that keeps pixels may hand back a result made before for
  // the same picture and request. Throws zev::Error (without the file's name) when the
  // request cannot be met, such as a size of 0.
  virtual SharedRaster scaled(const SharedPicture& picture, const ScaleRequest& request) const;
};

// An image path counts when it is non-empty and names something that exists.
inline bool path_counts(const PictureSource& source, const std::string& path) {
  return !path.empty() && source.exists(path);
}

}  // namespace zev::render
