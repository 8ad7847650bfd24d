#pragma once
// Reading a picture and scaling it to an exact size in one step, so that every
// failure (an undecodable file, a target of size 0) names the picture's file; and the
// nearest-pixel scaling that pictures with a palette get instead of Lanczos. The result
// of a read comes from the picture source, which may hand back one made before for the
// same picture and request; callers that change it copy it first.

#include <functional>
#include <string>

#include "render/picture_source.h"
#include "render/raster.h"
#include "render/resample.h"

namespace zev::render {

// How a picture is brought to an exact size.
enum class Scaling {
  lanczos,             // Lanczos on the RGBA pixels
  palette_by_nearest,  // palette and 1-bit pictures by the nearest pixel, all others Lanczos
};

// Everything that decides a scaled result besides the picture itself. Only the rows in
// `rows` are made (Lanczos only; palette_by_nearest always makes every row).
struct ScaleRequest {
  int width;
  int height;
  Scaling scaling;
  RowWindow rows;
};

// The one place where a ScaleRequest turns into pixels, with the weight tables that
// `tables` keeps (weight_tables.h).
Raster scale_picture(const Picture& picture, const ScaleRequest& request, WeightTables& tables);

// Converted to RGBA, then scaled with Lanczos (stripe, shape and texture pictures).
SharedRaster read_scaled(const PictureSource& pictures, const std::string& path, int width,
                         int height);

// Converted to RGBA, then scaled with Lanczos to the size that `target` gives for the
// picture's own width and height (its scaling is not read), of which only the rows that
// it names are made and returned (the shape picture, whose height may follow its
// proportions far past the image's edges).
SharedRaster read_scaled(const PictureSource& pictures, const std::string& path,
                         const std::function<ScaleRequest(int width, int height)>& target);

// Scaling by the nearest source pixel, for pictures stored with a palette or one bit
// per pixel. Throws zev::Error when width or height is 0 or below.
Raster scale_nearest(const Raster& src, int width, int height);

// Read, then scaled as Scaling::palette_by_nearest says (the background picture): palette
// and 1-bit pictures (Picture::indexed) by the nearest source pixel, so that they keep
// exactly their palette colours, true-colour pictures with Lanczos.
SharedRaster read_scaled_palette_by_nearest(const PictureSource& pictures, const std::string& path,
                                            int width, int height);

}  // namespace zev::render
