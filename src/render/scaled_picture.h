#pragma once
// Reading a picture and scaling it to an exact size in one step, so that every
// failure (an undecodable file, a target of size 0) names the picture's file; and the
// nearest-pixel scaling that pictures with a palette get instead of Lanczos.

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

// Scaling by the nearest source pixel, for pictures stored with a palette or one bit
// per pixel. Throws zev::Error when width or height is 0 or below.
Raster scale_nearest(const Raster& src, int width, int height);

// Palette and 1-bit pictures (Picture::indexed) scaled by the nearest source pixel, so
// that they keep exactly their palette colours; true-colour pictures with Lanczos.
Raster scale_palette_by_nearest(const Picture& picture, int width, int height);

// Read, then scaled by scale_palette_by_nearest (the background picture).
Raster read_scaled_palette_by_nearest(const PictureSource& pictures, const std::string& path,
                                      int width, int height);

}  // namespace zev::render
