#pragma once
// Source-over compositing for straight (not premultiplied) alpha.
//
// With alphas taken as fractions of 255, a layer pixel of colour t and alpha a over an
// image pixel of colour d and alpha b gives
//   alpha  = a + b (1 - a)
//   colour = (t a + d b (1 - a)) / alpha
// Both are evaluated exactly in whole numbers (scaled by 255 x 255) and rounded to the
// nearest value, halves upward. Over an opaque image pixel this is
// (t a + d (255 - a)) / 255 with alpha 255. A layer pixel of alpha 0 leaves the image
// pixel exactly as it was, also one of alpha 0 whose colour would otherwise be lost.

#include "render/dirt_table.h"
#include "render/raster.h"

namespace zev::render {

Rgba source_over(Rgba layer, Rgba image);

// `layer`, each of its channels first mapped through the dirt table, laid over `image`;
// both must have the same size. Returns a new raster.
Raster composite_over(const Raster& image, const Raster& layer, const DirtTable& table);

}  // namespace zev::render
