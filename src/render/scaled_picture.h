#pragma once
// Reading a picture and scaling it to an exact size in one step, so that every
// failure (an undecodable file, a target of size 0) names the picture's file.

#include <functional>
#include <string>

#include "render/picture_source.h"
#include "render/raster.h"

namespace zev::render {

// Converted to RGBA, then scaled with Lanczos (stripe, shape and texture pictures).
Raster read_scaled(const PictureSource& pictures, const std::string& path, int width, int height);

// Converted to RGBA, then scaled with Lanczos to the size that `target_size` gives for
// the picture's own width and height (the shape picture, whose height may follow its
// proportions).
struct PictureSize {
  int width;
  int height;
};
Raster read_scaled(const PictureSource& pictures, const std::string& path,
                   const std::function<PictureSize(int width, int height)>& target_size);

// Scaled in the layout it is stored in (the background picture).
Raster read_scaled_in_stored_layout(const PictureSource& pictures, const std::string& path,
                                    int width, int height);

}  // namespace zev::render
