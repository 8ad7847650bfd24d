#pragma once
// Scaling a whole picture in one call, with weight tables made for that call alone: the
// reference that tests compare the program's scaled results with. The program itself
// scales through scale_picture and scale_lanczos_rows, with the tables it keeps.

#include "render/resample.h"
#include "render/scaled_picture.h"
#include "render/weight_tables.h"

namespace zev::test {

// Lanczos-3 scaling to width x height, the opacity read from the pixels. Throws
// zev::Error when either is 0 or below.
inline render::Raster scale_lanczos(const render::Raster& src, int width, int height) {
  render::check_scale_target(width, height);
  render::WeightTables tables;
  return render::scale_lanczos_rows(src, width, height, render::RowWindow{0, height},
                                    render::opacity_of(src), tables);
}

// Palette and 1-bit pictures scaled by the nearest source pixel, true-colour pictures
// with Lanczos: the background picture's scaling.
inline render::Raster scale_palette_by_nearest(const render::Picture& picture, int width,
                                               int height) {
  render::WeightTables tables;
  return render::scale_picture(
      picture, {width, height, render::Scaling::palette_by_nearest, render::RowWindow{0, height}},
      tables);
}

}  // namespace zev::test
