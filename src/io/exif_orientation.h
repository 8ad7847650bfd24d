#pragma once
// EXIF orientation: how a camera says the stored pixels must be turned to stand upright.
// Values 1 to 8 as the TIFF tag 0x0112 defines them: 1 as stored, 2 mirrored left to
// right, 3 turned half a turn, 4 mirrored top to bottom, 5 mirrored along the main
// diagonal, 6 turned a quarter turn clockwise, 7 mirrored along the other diagonal,
// 8 turned a quarter turn anticlockwise. Orientations 5 to 8 swap width and height.

#include <cstdint>
#include <span>

#include "render/raster.h"

namespace zev::io {

// The orientation tag of the first image directory of an EXIF block (the TIFF header
// first, as PNG's eXIf chunk holds it; a JPEG's APP1 segment has "Exif\0\0" before it).
// 1 when the block holds no valid orientation.
int exif_orientation(std::span<const std::uint8_t> tiff);

// The same for the data of a JPEG APP1 segment: 1 when it is not an EXIF segment.
int jpeg_app1_orientation(std::span<const std::uint8_t> segment);

// The size of the upright picture for a stored width and height.
int upright_width(int orientation, int stored_width, int stored_height);
int upright_height(int orientation, int stored_width, int stored_height);

// Writes the first `count` rows of `band`, the stored rows from `first_row` on of a picture
// stored `band.width()` pixels wide and `stored_height` high, to their places in
// `upright`, which has the upright size.
void place_upright(render::Raster& upright, int orientation, int stored_height, int first_row,
                   const render::Raster& band, int count);

}  // namespace zev::io
