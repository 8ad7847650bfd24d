#include "render/wide_kernels.h"

#include <cstddef>
#include <cstring>

#if defined(ZEV_CAN_COMPILE_AVX2)
#include <immintrin.h>
#endif

namespace zev::render::lanczos {
namespace {

constexpr int kChannels = 4;

// Rows given one by one, and rows one stride apart in memory.
template <typename T>
struct RowList {
  const T* const* rows;
  const T* operator()(int k) const { return rows[k]; }
};

template <typename T>
struct RowStride {
  const T* first;
  std::size_t stride;
  const T* operator()(int k) const { return first + static_cast<std::size_t>(k) * stride; }
};

// The four values at `p`, widened to int64 lanes.
#if defined(ZEV_CAN_COMPILE_AVX2)
template <typename T>
ZEV_TARGET_AVX2 __m256i load_four(const T* p) {
  if constexpr (sizeof(T) == 1) {
    std::int32_t four = 0;
    std::memcpy(&four, p, sizeof(four));
    return _mm256_cvtepu8_epi64(_mm_cvtsi32_si128(four));
  } else {
    return _mm256_cvtepi16_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  }
}

// Weights fit in int32, so the signed 32 x 32 -> 64-bit multiply of the low halves is
// the exact product.
ZEV_TARGET_AVX2 __m256i times(__m256i values, std::int64_t weight) {
  return _mm256_mul_epi32(values, _mm256_set1_epi64x(weight));
}

// The values [v, v + 4 * kBlocks) of every row, summed in registers.
template <int kBlocks, typename Rows>
ZEV_TARGET_AVX2 void row_block_sums_avx2(Rows rows, const std::int64_t* weights, int taps, int v,
                                         std::int64_t* sums) {
  __m256i sum[kBlocks];
  for (__m256i& s : sum) {
    s = _mm256_setzero_si256();
  }
  for (int k = 0; k < taps; ++k) {
    const auto* row = rows(k) + v;
    for (int b = 0; b < kBlocks; ++b) {
      sum[b] = _mm256_add_epi64(sum[b], times(load_four(row + b * kChannels), weights[k]));
    }
  }
  for (int b = 0; b < kBlocks; ++b) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + v + b * kChannels), sum[b]);
  }
}

// The values [v, v + 4) of every row, in two sums, for even and odd rows, so that one
// addition need not wait for the last: a picture one pixel wide has nothing else to do.
template <typename Rows>
ZEV_TARGET_AVX2 void row_four_sums_avx2(Rows rows, const std::int64_t* weights, int taps, int v,
                                        std::int64_t* sums) {
  __m256i even = _mm256_setzero_si256();
  __m256i odd = _mm256_setzero_si256();
  int k = 0;
  for (; k + 2 <= taps; k += 2) {
    even = _mm256_add_epi64(even, times(load_four(rows(k) + v), weights[k]));
    odd = _mm256_add_epi64(odd, times(load_four(rows(k + 1) + v), weights[k + 1]));
  }
  if (k < taps) {
    even = _mm256_add_epi64(even, times(load_four(rows(k) + v), weights[k]));
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + v), _mm256_add_epi64(even, odd));
}

// Consecutive pixels are rows of one pixel.
template <typename T>
ZEV_TARGET_AVX2 void pixel_sums_avx2(const T* pixels, const std::int64_t* weights, int taps,
                                     std::int64_t sums[kChannels]) {
  row_four_sums_avx2(RowStride<T>{pixels, kChannels}, weights, taps, 0, sums);
}

// Sixteen values at a time: each row is read in pieces of a cache line or less, while
// the sums stay in registers.
template <typename Rows>
ZEV_TARGET_AVX2 void row_sums_avx2(Rows rows, const std::int64_t* weights, int taps, int values,
                                   std::int64_t* sums) {
  int v = 0;
  for (; v + 4 * kChannels <= values; v += 4 * kChannels) {
    row_block_sums_avx2<4>(rows, weights, taps, v, sums);
  }
  for (; v < values; v += kChannels) {
    row_four_sums_avx2(rows, weights, taps, v, sums);
  }
}
#endif  // ZEV_CAN_COMPILE_AVX2

template <typename Rows>
void row_sums(Rows rows, const std::int64_t* weights, int taps, int values, VectorWidth vectors,
              std::int64_t* sums) {
#if defined(ZEV_CAN_COMPILE_AVX2)
  if (vectors == VectorWidth::eight_pixels) {
    row_sums_avx2(rows, weights, taps, values, sums);
    return;
  }
#endif
  (void)vectors;
  std::memset(sums, 0, static_cast<std::size_t>(values) * sizeof(std::int64_t));
  for (int k = 0; k < taps; ++k) {
    const auto* row = rows(k);
    for (int v = 0; v < values; ++v) {
      sums[v] += weights[k] * row[v];
    }
  }
}

}  // namespace

template <typename T>
void wide_pixel_sums(const T* pixels, const std::int64_t* weights, int taps, VectorWidth vectors,
                     std::int64_t sums[kChannels]) {
#if defined(ZEV_CAN_COMPILE_AVX2)
  if (vectors == VectorWidth::eight_pixels) {
    pixel_sums_avx2(pixels, weights, taps, sums);
    return;
  }
#endif
  (void)vectors;
  std::int64_t sum[kChannels] = {0, 0, 0, 0};
  for (int k = 0; k < taps; ++k) {
    for (int c = 0; c < kChannels; ++c) {
      sum[c] += weights[k] * pixels[k * kChannels + c];
    }
  }
  std::memcpy(sums, sum, sizeof(sum));
}

template <typename T>
void wide_row_sums(const T* const* rows, const std::int64_t* weights, int taps, int values,
                   VectorWidth vectors, std::int64_t* sums) {
  row_sums(RowList<T>{rows}, weights, taps, values, vectors, sums);
}

template <typename T>
void wide_row_sums(const T* first_row, std::size_t stride, const std::int64_t* weights, int taps,
                   int values, VectorWidth vectors, std::int64_t* sums) {
  row_sums(RowStride<T>{first_row, stride}, weights, taps, values, vectors, sums);
}

template void wide_pixel_sums(const std::uint8_t*, const std::int64_t*, int, VectorWidth,
                              std::int64_t[kChannels]);
template void wide_pixel_sums(const std::int16_t*, const std::int64_t*, int, VectorWidth,
                              std::int64_t[kChannels]);
template void wide_row_sums(const std::uint8_t* const*, const std::int64_t*, int, int, VectorWidth,
                            std::int64_t*);
template void wide_row_sums(const std::int16_t* const*, const std::int64_t*, int, int, VectorWidth,
                            std::int64_t*);
template void wide_row_sums(const std::uint8_t*, std::size_t, const std::int64_t*, int, int,
                            VectorWidth, std::int64_t*);
template void wide_row_sums(const std::int16_t*, std::size_t, const std::int64_t*, int, int,
                            VectorWidth, std::int64_t*);

}  // namespace zev::render::lanczos
