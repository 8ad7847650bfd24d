#pragma once
// PNG files out, through libpng: colour type 6 (RGBA), 8 bits per channel, not
// interlaced, and no ancillary chunks: only IHDR, IDAT and IEND.

#include <string>

#include "render/raster.h"

namespace zev::io {

// Writes `image` to `path`, encoded in memory and then put in place by replace_file
// (io/file_replace.h): a failed write leaves no truncated file and keeps an earlier file
// of that name intact. Throws zev::Error naming the file and the cause.
void write_png(const render::Raster& image, const std::string& path);

}  // namespace zev::io
