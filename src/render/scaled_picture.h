#pragma once
// Reading a picture and scaling it to an exact size in one step, so that every
// failure (an undecodable file, a target of size 0) names the picture's file.

#include <functional>
#include <string>

#include "render/picture_source.h"
#include "render/raster.h"
#include "render/resample.h"

namespace zev::render {

// Converted to RGBA, then scaled with Lanczos (stripe, shape and texture pictures).
Raster read_scaled(const PictureSource& pictures, const std::string& path, int width, int height);

// The size that a picture is scaled to, and the rows of the scaled picture wanted.
struct ScaleTarget {
  int width;
  int height;
  RowWindow rows;
};

// Converted to RGBA, then scaled with Lanczos to the size that `target` gives for the
// picture's own width and height, of which only the rows that it names are made and
// returned (the shape picture, whose height may follow its proportions far past the
// image's edges).
Raster read_scaled(const PictureSource& pictures, const std::string& path,
                   const std::function<ScaleTarget(int width, int height)>& target);

// Palette and 1-bit pictures scaled by the nearest source pixel, true-colour pictures
// with Lanczos (the background picture).
Raster read_scaled_palette_by_nearest(const PictureSource& pictures, const std::string& path,
                                      int width, int height);

}  // namespace zev::render
