#pragma once
// Picture scaling. Every picture is scaled to an exact size with the Lanczos filter
// of three lobes, widened by the reduction factor when the picture is made smaller.
// A picture with alpha is resampled on premultiplied colour and brought back to
// straight alpha, so colour stored under transparent pixels cannot bleed into its
// neighbours; where alpha comes out 0 the colour is 0, so fully transparent parts are
// black once made opaque. A picture that already has the target size comes back
// unchanged, colour under alpha 0 included.

#include "render/raster.h"

namespace zev::render {

class WeightTables;  // weight_tables.h

// Throws zev::Error naming the size when a scaling target's width or height is 0 or
// below.
void check_scale_target(int width, int height);

// What is known of a picture's alpha, as its decoder found it. An opaque picture (every
// alpha 255) is resampled on its 8-bit values; any other is premultiplied first. Both
// give the same picture but for rounding, so a picture whose every alpha is 255 must be
// marked opaque to come out the same whoever made it.
enum class Opacity { unknown, opaque };

// Whether every alpha of `pixels` is 255: the opacity of a picture that no decoder made.
Opacity opacity_of(const Raster& pixels);

// The rows [first, first + count) of a picture scaled to width x height.
struct RowWindow {
  int first = 0;
  int count = 0;
};

// Lanczos-3 scaling to width x height that makes only the rows in `rows`, which must lie
// inside the target: the result is `rows.count` rows high and equals those rows of the
// whole target byte for byte, `opacity` trusted. Work and memory follow the rows made,
// not the target's height. The weight tables come from `tables`, which keeps those it
// makes for later calls. Throws zev::Error when width or height is 0 or below.
Raster scale_lanczos_rows(const Raster& src, int width, int height, RowWindow rows, Opacity opacity,
                          WeightTables& tables);

}  // namespace zev::render
