#pragma once
// Picture scaling. Every picture is scaled to an exact size with the Lanczos filter
// of three lobes, widened by the reduction factor when the picture is made smaller.
// A picture with alpha is resampled on premultiplied colour and brought back to
// straight alpha, so colour stored under transparent pixels cannot bleed into its
// neighbours; where alpha comes out 0 the colour is 0, so fully transparent parts are
// black once made opaque. A picture that already has the target size comes back
// unchanged, colour under alpha 0 included.

#include "render/raster.h"
#include "render/vector_width.h"

namespace zev::render {

// Throws zev::Error naming the size when a scaling target's width or height is 0 or
// below.
void check_scale_target(int width, int height);

// Lanczos-3 scaling to width x height. Throws zev::Error when either is 0 or below.
Raster scale_lanczos(const Raster& src, int width, int height);

// The rows [first, first + count) of a picture scaled to width x height.
struct RowWindow {
  int first = 0;
  int count = 0;
};

// What is known of a picture's alpha before it is scaled. A picture known to be opaque
// (decoded from a file without alpha) is not searched for transparency first, which for
// a large picture costs a pass over all of its memory.
enum class Opacity { unknown, opaque };

// Lanczos-3 scaling to width x height that makes only the rows in `rows`, which must
// lie inside the target: the result is `rows.count` rows high and equals those rows of
// scale_lanczos(src, width, height) byte for byte. Work and memory follow the rows
// made, not the target's height. `vectors` picks how many values go per instruction (a
// supported width); every width gives the same bytes. Throws zev::Error when width or
// height is 0 or below.
Raster scale_lanczos_rows(const Raster& src, int width, int height, RowWindow rows,
                          VectorWidth vectors = widest_vector_width(),
                          Opacity opacity = Opacity::unknown);

}  // namespace zev::render
