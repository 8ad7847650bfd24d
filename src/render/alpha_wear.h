#pragma once
// The wear pass: the image's alpha is lowered by a share of the wear texture's alpha.

#include <array>
#include <cstdint>

#include "render/raster.h"

namespace zev::render {

// The reduction for each wear alpha A at an intensity I from 0 to 100: I / 100 is
// computed first as a fraction, then multiplied by A, then truncated toward zero. The
// order matters: 100 x 0.29 comes out just below 29, so A = 100 at I = 29 reduces by 28.
// The intensity is kept with the table so that the pass can follow it by formula.
struct WearReductions {
  int intensity = 0;
  std::array<std::uint8_t, 256> by_alpha{};
};

WearReductions wear_reductions(int intensity);

// A new raster with the image's colours and, at each pixel, the image's alpha minus the
// reduction for the wear texture's alpha there, never below 0. Colours stay stored also
// where the alpha reaches 0. `wear` must have the image's size; its colours are unused.
Raster wear_alpha(const Raster& image, const Raster& wear, const WearReductions& reductions);

}  // namespace zev::render
