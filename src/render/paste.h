#pragma once
// Pasting a picture through its own alpha channel. This is a mix, not source-over
// compositing: with m the picture's alpha at a pixel, each of the four channels, alpha
// included, moves from the image's value d toward the picture's value p by m / 255:
//
//   d + (p - d) * m / 255 = (d * (255 - m) + p * m) / 255, rounded to the nearest integer.
//
// The numerator is a whole number and 255 is odd, so there is never a tie to break. m = 0
// leaves d exactly, m = 255 copies p exactly, and a picture alpha of 128 over an opaque
// pixel gives alpha 191. Whatever falls outside the image is dropped.

#include "render/raster.h"

namespace zev::render {

// Pastes `picture` into `img` with its top-left pixel at (left, top).
void paste_through_alpha(Raster& img, const Raster& picture, int left, int top);

}  // namespace zev::render
