#pragma once
// The inner loops of resampling with int16 weights: a horizontal and a vertical pass
// over rows of 8-bit or working values (four per pixel), written three times, for one
// pixel at a time, for SSE2 (pmaddwd on pairs of taps) and for AVX2 (eight taps or
// thirty-two values at a time). A vector width picks the loops; the sums are exact
// integers that cannot overflow, so every width gives the same values.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "render/lanczos_weights.h"
#include "render/vector_width.h"

namespace zev::render::lanczos {

constexpr int kChannels = 4;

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

// Rows of T by index (8-bit values or working values); nullptr ends a pass.
template <typename T>
using RowSource = std::function<const T*(int row)>;

// The horizontal pass of `table` (all output pixels of the axis) over the rows
// [first_row, first_row + rows), written to `dst` one row every `stride` values. False
// when the source gives no row. Rows of 8-bit values must be opaque: their alpha is not
// summed but known.
template <typename T>
bool run_horizontal(const RowSource<T>& source, int first_row, int rows, const AxisTable& table,
                    VectorWidth vectors, std::int16_t* dst, std::size_t stride);

// The vertical pass of `table`: one output row of `values` values per window, written
// one after the other to `dst`.
template <typename T>
void run_vertical(const RowSource<T>& source, int values, const AxisTable& table,
                  VectorWidth vectors, std::int16_t* dst);

extern template bool run_horizontal(const RowSource<std::uint8_t>&, int, int, const AxisTable&,
                                    VectorWidth, std::int16_t*, std::size_t);
extern template bool run_horizontal(const RowSource<std::int16_t>&, int, int, const AxisTable&,
                                    VectorWidth, std::int16_t*, std::size_t);
extern template void run_vertical(const RowSource<std::uint8_t>&, int, const AxisTable&,
                                  VectorWidth, std::int16_t*);
extern template void run_vertical(const RowSource<std::int16_t>&, int, const AxisTable&,
                                  VectorWidth, std::int16_t*);

}  // namespace zev::render::lanczos
