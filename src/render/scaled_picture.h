#pragma once
// Reading a picture and scaling it to an exact size in one step, so that every
// failure (an undecodable file, a target of size 0) names the picture's file. The
// result comes from the picture source, which may hand back one made before for the
// same picture and size; callers that change it copy it first.

#include <functional>
#include <string>

#include "render/picture_source.h"
#include "render/raster.h"

namespace zev::render {

// The one place where a ScaleRequest turns into pixels.
Raster scale_picture(const Picture& picture, const ScaleRequest& request);

// Converted to RGBA, then scaled with Lanczos (stripe, shape and texture pictures).
SharedRaster read_scaled(const PictureSource& pictures, const std::string& path, int width,
                         int height);

// Converted to RGBA, then scaled with Lanczos to the size that `target_size` gives for
// the picture's own width and height (the shape picture, whose height may follow its
// proportions).
struct PictureSize {
  int width;
  int height;
};
SharedRaster read_scaled(const PictureSource& pictures, const std::string& path,
                         const std::function<PictureSize(int width, int height)>& target_size);

// Scaled in the layout it is stored in (the background picture).
SharedRaster read_scaled_in_stored_layout(const PictureSource& pictures, const std::string& path,
                                          int width, int height);

}  // namespace zev::render
