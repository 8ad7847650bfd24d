#pragma once
// The weathering stage: dirt, then wear, on the finished base image.
//
// Dirt: the dirt texture, each channel mapped through the dirt table, is laid over the
// image by source-over for straight (not premultiplied) alpha. With alphas taken as
// fractions of 255, a layer pixel of colour t and alpha a over an image pixel of colour d
// and alpha b gives
//   alpha  = a + b (1 - a)
//   colour = (t a + d b (1 - a)) / alpha
// Both are evaluated exactly in whole numbers (scaled by 255 x 255) and rounded to the
// nearest value, halves upward. Over an opaque image pixel this is
// (t a + d (255 - a)) / 255 with alpha 255. A layer pixel of alpha 0 leaves the image
// pixel exactly as it was, also one of alpha 0 whose colour would otherwise be lost.
//
// Wear: the image's alpha is lowered by a share of the wear texture's alpha.

#include <array>
#include <cstdint>

#include "render/raster.h"
#include "render/render_context.h"

namespace zev::render {

// Dirt when apply_dirt_effect is on, then wear when apply_wear_effect_var is on.
// With both off the base image comes back as it was and no file is read.
Raster run_weathering_stage(const RenderContext& ctx, Raster base);

// Both return a new image; the image given is never changed. When the texture path
// does not count, the result equals the image given.
Raster apply_dirted_effect(const RenderContext& ctx, const Raster& img);
Raster apply_wear_effect(const RenderContext& ctx, const Raster& img);

// A 256-entry table that maps 8-bit channel values.
using ChannelTable = std::array<std::uint8_t, 256>;

// The dirt table's entry for p at an intensity I from 0 to 100: p x k rounded to the
// nearest whole number, k = I / 100. In whole numbers that is (p x I + 50) / 100, which
// is the nearest one wherever p x I / 100 is not exactly half-way (those go upward).
// Applied to colour and alpha alike, it makes the dirt both fainter and darker.
ChannelTable dirt_table(int intensity);

Rgba source_over(Rgba layer, Rgba image);

// `layer`, each of its channels first mapped through `table`, laid over `image`; both
// must have the same size. Returns a new raster.
Raster composite_over(const Raster& image, const Raster& layer, const ChannelTable& table);

// The reduction for each wear alpha A at an intensity I from 0 to 100: I / 100 is
// computed first as a fraction, then multiplied by A, then truncated toward zero. The
// order matters: 100 x 0.29 comes out just below 29, so A = 100 at I = 29 reduces by 28.
ChannelTable wear_reductions(int intensity);

// A new raster with the image's colours and, at each pixel, the image's alpha minus the
// reduction for the wear texture's alpha there, never below 0. Colours stay stored also
// where the alpha reaches 0. `wear` must have the image's size; its colours are unused.
Raster wear_alpha(const Raster& image, const Raster& wear, const ChannelTable& reductions);

}  // namespace zev::render
