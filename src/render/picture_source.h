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
  // Set only in a picture handed out without its pixels (see without_pixels): their size.
  int left_out_width = 0;
  int left_out_height = 0;

  int width() const { return pixels.empty() ? left_out_width : pixels.width(); }
  int height() const { return pixels.empty() ? left_out_height : pixels.height(); }

  // Everything about `whole` but its pixels: what a source that keeps only the scaled
  // results of a picture too large to keep whole hands out for it. Its scaled results
  // come from that source alone, which decodes the pixels again when it needs them.
  static Picture without_pixels(const Picture& whole) {
    return Picture{{}, whole.indexed, whole.opacity, whole.width(), whole.height()};
  }
};

using SharedPicture = std::shared_ptr<const Picture>;
using SharedRaster = std::shared_ptr<const Raster>;

struct ScaleRequest;  // scaled_picture.h

class PictureSource {
 public:
  virtual ~PictureSource() = default;

  // Whether `path` names something now: a file or a directory, also one that cannot be
  // reached (a folder on the way without search permission, a symlink loop, a path too
  // long), which read() then refuses with the reason. False only when nothing is there.
  virtual bool exists(const std::string& path) const = 0;

  // Reads and decodes the picture. Throws zev::Error naming the file and the cause
  // when it cannot be read or decoded (a directory, a damaged file, no permission).
  // The picture may come without its pixels (Picture::without_pixels), which only this
  // source's scaled() can then give.
  virtual SharedPicture read(const std::string& path) const = 0;

  // `picture`, which this source handed out, scaled as `request` says. This default
  // scales every time; a source that keeps pixels may hand back a result made before for
  // the same picture and request. Throws zev::Error (without the file's name) when the
  // request cannot be met, such as a size of 0.
  virtual SharedRaster scaled(const SharedPicture& picture, const ScaleRequest& request) const;
};

// An image path counts when it is non-empty and names something, reachable or not.
inline bool path_counts(const PictureSource& source, const std::string& path) {
  return !path.empty() && source.exists(path);
}

}  // namespace zev::render
