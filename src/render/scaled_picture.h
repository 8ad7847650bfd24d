#pragma once
// Reading a picture and scaling it to an exact size in one step, so that every
// failure (an undecodable file, a target of size 0) names the picture's file. The
// result comes from the picture source, which may hand back one made before for the
// same picture and request; callers that change it copy it first.

#include <functional>
#include <string>

#include "render/picture_source.h"
#include "render/raster.h"
#include "render/resample.h"

namespace zev::render {

// How a picture is brought to an exact size.
enum class Scaling {
  lanczos,        // converted to RGBA, then Lanczos
  stored_layout,  // palette and 1-bit pictures by the nearest pixel, all others Lanczos
};

// Everything that decides a scaled result besides the picture itself. Only the rows in
// `rows` are made (Lanczos only; the stored layout always makes every row).
struct ScaleRequest {
  int width;
  int height;
  Scaling scaling;
  RowWindow rows;
};

// The one place where a ScaleRequest turns into pixels.
Raster scale_picture(const Picture& picture, const ScaleRequest& request);

// Converted to RGBA, then scaled with Lanczos (stripe, shape and texture pictures).
SharedRaster read_scaled(const PictureSource& pictures, const std::string& path, int width,
                         int height);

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
SharedRaster read_scaled(const PictureSource& pictures, const std::string& path,
                         const std::function<ScaleTarget(int width, int height)>& target);

// Scaled in the layout it is stored in (the background picture).
SharedRaster read_scaled_in_stored_layout(const PictureSource& pictures, const std::string& path,
                                          int width, int height);

}  // namespace zev::render
