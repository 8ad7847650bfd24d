#pragma once
// The inner loops of resampling: the horizontal and vertical passes with int16 weights
// over rows of 8-bit or working values (four per pixel), the sums of int64 weights, and
// premultiplication. Each is written once against Highway's portable vectors and compiled
// for each instruction set Highway targets (SSSE3 to AVX-512 and a scalar fallback on
// x86-64, NEON on ARM); HWY_DYNAMIC_DISPATCH picks the processor's best at run time, or
// with ZEV_SIMD_STATIC_DISPATCH calls the one target of the compiler flags (cross builds).
//
// Each loop has the shape of Highway's skeleton: whole vectors first, then the values
// left over one at a time. The scalar fallback (HWY_SCALAR, which GCC before 12.3 gets in
// place of the emulated 128-bit target) has too few lanes for a pixel's four channels, so
// it runs the one-at-a-time part alone: the plain loops that every other target must
// equal, byte for byte. They do, as every sum is of exact integers that cannot overflow:
// int16 times int16 into int32, int32 weights times values into int64.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/lanczos_weights.h"
#include "render/raster.h"

namespace zev::render::lanczos {

constexpr int kChannels = 4;  // values per pixel: red, green, blue, alpha

// The shift from a pass's sums to working values: sums over 8-bit values carry `bits`
// fraction bits, of which the opaque working value keeps six.
template <typename T>
int shift_for(int bits) {
  return sizeof(T) == 1 ? bits - kOpaqueFractionBits : bits;
}

// A sum rounded to the nearest working value.
inline std::int16_t to_working(std::int64_t sum, int shift) {
  const std::int64_t value = (sum + (std::int64_t{1} << (shift - 1))) >> shift;
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
}

// The int16 weights of a pass laid out as pairs of taps for its loop. A horizontal
// table's are laid out for the running target, which sums `group_taps` taps per step (0
// where it goes one tap at a time); a vertical table's as (w0, w1), (w2, w3), ... per
// window, an odd last tap paired with its own row under weight 0.
struct PassWeights {
  AxisTable table;
  std::vector<std::int32_t> pairs;
  int group_taps = 0;
};

PassWeights horizontal_weights(AxisTable table);
PassWeights vertical_weights(AxisTable table);

// The group_taps of the weights that horizontal_weights lays out now: the running
// target's.
int horizontal_group_taps();

// Every output pixel of the table from one row of values.
void horizontal_row(const std::uint8_t* src, const PassWeights& weights, std::int16_t* dst);
void horizontal_row(const std::int16_t* src, const PassWeights& weights, std::int16_t* dst);

// Output row n of the table, `values` values, from the rows rows[0..taps).
void vertical_row(const std::uint8_t* const* rows, const PassWeights& weights, int n, int values,
                  std::int16_t* dst);
void vertical_row(const std::int16_t* const* rows, const PassWeights& weights, int n, int values,
                  std::int16_t* dst);

// sums[v] += the sum over k < taps of weights[k] * rows[k][v], for v < values (a multiple
// of four). Weights must fit in int32.
void wide_sums(const std::uint8_t* const* rows, const std::int64_t* weights, int taps, int values,
               std::int64_t* sums);
void wide_sums(const std::int16_t* const* rows, const std::int64_t* weights, int taps, int values,
               std::int64_t* sums);

// Premultiplies `count` pixels: colour * alpha / 4 and alpha * 255 / 4, rounded.
void premultiply(const Rgba* src, std::int16_t* dst, std::size_t count);

}  // namespace zev::render::lanczos
