#pragma once
// Reading a picture and scaling it to an exact size in one step, so that every
// failure (an undecodable file, a target of size 0) names the picture's file.

#include <string>

#include "render/picture_source.h"
#include "render/raster.h"

namespace zev::render {

// Converted to RGBA, then scaled with Lanczos (stripe, shape and texture pictures).
Raster read_scaled(const PictureSource& pictures, const std::string& path, int width, int height);

// Scaled in the layout it is stored in (the background picture).
Raster read_scaled_in_stored_layout(const PictureSource& pictures, const std::string& path,
                                    int width, int height);

}  // namespace zev::render
