#pragma once
// The inner loops of resampling with wide weights: int64 weights that fit in int32,
// multiplied with 8-bit or working values into int64 sums, one value at a time or, with
// AVX2, the four channels of a pixel at once. The sums are exact integers, so every
// vector width gives the same values.

#include <cstddef>
#include <cstdint>

#include "render/vector_width.h"

namespace zev::render::lanczos {

// sums[c] = the sum over k < taps of weights[k] * pixels[4 k + c], for the four
// channels c of consecutive pixels.
template <typename T>
void wide_pixel_sums(const T* pixels, const std::int64_t* weights, int taps, VectorWidth vectors,
                     std::int64_t sums[4]);

// sums[v] = the sum over k < taps of weights[k] * rows[k][v], for v < values (a multiple
// of four).
template <typename T>
void wide_row_sums(const T* const* rows, const std::int64_t* weights, int taps, int values,
                   VectorWidth vectors, std::int64_t* sums);

// The same over rows one stride (in values) apart, from `first_row`.
template <typename T>
void wide_row_sums(const T* first_row, std::size_t stride, const std::int64_t* weights, int taps,
                   int values, VectorWidth vectors, std::int64_t* sums);

extern template void wide_pixel_sums(const std::uint8_t*, const std::int64_t*, int, VectorWidth,
                                     std::int64_t[4]);
extern template void wide_pixel_sums(const std::int16_t*, const std::int64_t*, int, VectorWidth,
                                     std::int64_t[4]);
extern template void wide_row_sums(const std::uint8_t* const*, const std::int64_t*, int, int,
                                   VectorWidth, std::int64_t*);
extern template void wide_row_sums(const std::int16_t* const*, const std::int64_t*, int, int,
                                   VectorWidth, std::int64_t*);
extern template void wide_row_sums(const std::uint8_t*, std::size_t, const std::int64_t*, int, int,
                                   VectorWidth, std::int64_t*);
extern template void wide_row_sums(const std::int16_t*, std::size_t, const std::int64_t*, int, int,
                                   VectorWidth, std::int64_t*);

}  // namespace zev::render::lanczos
