#include "render/resample_kernels.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(ZEV_CAN_COMPILE_AVX2)
#include <immintrin.h>
#endif

namespace zev::render::lanczos {
namespace {

inline const std::int16_t* window_weights(const AxisTable& table, int x) {
  return table.weights.data() + static_cast<std::size_t>(x) * table.taps;
}

template <typename T>
const T* window_pixels(const T* row, const AxisTable& table, int x) {
  return row + static_cast<std::size_t>(table.first[static_cast<std::size_t>(x)]) * kChannels;
}

// Adds the taps [from, to) of one horizontal window to the four channel sums.
template <typename T>
void add_taps(const T* pixels, const std::int16_t* weights, int from, int to,
              std::int32_t sum[kChannels]) {
  for (int k = from; k < to; ++k) {
    for (int c = 0; c < kChannels; ++c) {
      sum[c] += weights[k] * static_cast<std::int32_t>(pixels[k * kChannels + c]);
    }
  }
}

// The values [from, to) of one vertical output row, from the rows rows[0..taps).
template <typename T>
void vertical_values(const T* const* rows, const std::int16_t* weights, int taps, int shift,
                     std::int16_t* dst, int from, int to) {
  for (int v = from; v < to; ++v) {
    std::int32_t sum = 0;
    for (int k = 0; k < taps; ++k) {
      sum += weights[k] * static_cast<std::int32_t>(rows[k][v]);
    }
    dst[v] = to_working(sum, shift);
  }
}

#if defined(__SSE2__)

inline std::int32_t pair_value(std::int16_t a, std::int16_t b) {
  return static_cast<std::int32_t>(
      static_cast<std::uint16_t>(a) |
      (static_cast<std::uint32_t>(static_cast<std::uint16_t>(b)) << 16));
}

// The weights (a, b) in every pair of int16 lanes: a pmaddwd operand.
struct alignas(16) WeightPair {
  std::int32_t lanes[4];
};
// Two pairs of weights, one for each 128-bit half of an AVX2 register.
struct alignas(32) WeightPair2 {
  std::int32_t lanes[8];
};

WeightPair weight_pair(std::int16_t a, std::int16_t b) {
  const std::int32_t v = pair_value(a, b);
  return {{v, v, v, v}};
}
WeightPair2 weight_pair2(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d) {
  const std::int32_t low = pair_value(a, b);
  const std::int32_t high = pair_value(c, d);
  return {{low, low, low, low, high, high, high, high}};
}

inline __m128i load(const WeightPair& pair) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(pair.lanes));
}

inline __m128i round_shift(__m128i sum, int shift) {
  const __m128i rounded = _mm_add_epi32(sum, _mm_set1_epi32(1 << (shift - 1)));
  return _mm_sra_epi32(rounded, _mm_cvtsi32_si128(shift));
}

// Four pixels starting at p, as pixels 0,1 and 2,3 in int16 lanes.
inline void load_four_pixels(const std::int16_t* p, __m128i& p01, __m128i& p23) {
  p01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  p23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
}
inline void load_four_pixels(const std::uint8_t* p, __m128i& p01, __m128i& p23) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  p01 = _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
  p23 = _mm_unpackhi_epi8(bytes, _mm_setzero_si128());
}

// Sixteen values of two rows, interleaved as (a0 b0 a1 b1 ...) in int16 lanes.
inline void interleave_rows(const std::int16_t* a, const std::int16_t* b, __m128i out[4]) {
  const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 8));
  const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 8));
  out[0] = _mm_unpacklo_epi16(a0, b0);
  out[1] = _mm_unpackhi_epi16(a0, b0);
  out[2] = _mm_unpacklo_epi16(a1, b1);
  out[3] = _mm_unpackhi_epi16(a1, b1);
}
inline void interleave_rows(const std::uint8_t* a, const std::uint8_t* b, __m128i out[4]) {
  const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  const __m128i low = _mm_unpacklo_epi8(va, vb);
  const __m128i high = _mm_unpackhi_epi8(va, vb);
  const __m128i zero = _mm_setzero_si128();
  out[0] = _mm_unpacklo_epi8(low, zero);
  out[1] = _mm_unpackhi_epi8(low, zero);
  out[2] = _mm_unpacklo_epi8(high, zero);
  out[3] = _mm_unpackhi_epi8(high, zero);
}

// Opaque rows, alpha left out. A group of eight taps is three 16-byte loads at pixels
// 0, 2 and 4 of the group, each widened by one pshufb into four pairs of taps,
//   first   R(0,1) G(0,1) B(0,1) R(2,3)    from pixels 0-3
//   second  R(4,5) G(2,3) B(2,3) G(4,5)    from pixels 2-5
//   third   R(6,7) G(6,7) B(6,7) B(4,5)    from pixels 4-7
// so three multiplies where RGBA takes four. An AVX2 register holds two groups, the
// second (eight pixels on) in its high half, since a pshufb does not reach across the
// halves; a last group of eight goes alone. Alpha needs no sums: an opaque row's is 255
// times the window's weights, which sum to 1 << bits.
constexpr int kOpaqueGroupPairs = 3;  // weight registers per group of eight taps
constexpr int kOpaqueTapPairs[kOpaqueGroupPairs][4][2] = {
    {{0, 1}, {0, 1}, {0, 1}, {2, 3}},
    {{4, 5}, {2, 3}, {2, 3}, {4, 5}},
    {{6, 7}, {6, 7}, {6, 7}, {4, 5}},
};

#if defined(ZEV_CAN_COMPILE_AVX2)

ZEV_TARGET_AVX2 inline __m256i weights(const WeightPair2& pair) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(pair.lanes));
}

// Eight taps of working values at a time: the halves of the register hold pixels
// (0,4), (1,5) and (2,6), (3,7).
ZEV_TARGET_AVX2 void horizontal_row_avx2(const std::int16_t* src, std::int16_t* dst,
                                         const AxisTable& table, const WeightPair2* pairs,
                                         int shift) {
  const int outputs = static_cast<int>(table.first.size());
  const int groups = table.taps / 8;
  const __m256i zero = _mm256_setzero_si256();
  for (int x = 0; x < outputs; ++x) {
    const std::int16_t* pixels = window_pixels(src, table, x);
    __m256i sum_a = zero;
    __m256i sum_b = zero;
#pragma GCC unroll 4
    for (int g = 0; g < groups; ++g) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + g * 32));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + g * 32 + 16));
      sum_a = _mm256_add_epi32(sum_a,
                               _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), weights(pairs[0])));
      sum_b = _mm256_add_epi32(sum_b,
                               _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), weights(pairs[1])));
      pairs += 2;
    }
    const __m256i sum = _mm256_add_epi32(sum_a, sum_b);
    __m128i value = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    value = _mm_sra_epi32(_mm_add_epi32(value, _mm_set1_epi32(1 << (shift - 1))),
                          _mm_cvtsi32_si128(shift));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x * kChannels),
                     _mm_packs_epi32(value, value));
  }
}

// A pshufb mask that widens the bytes at `from` (-1 for 0) to eight int16 lanes.
ZEV_TARGET_AVX2 inline __m128i widen_bytes(std::initializer_list<int> from) {
  alignas(16) std::int8_t mask[16];
  int lane = 0;
  for (const int byte : from) {
    mask[2 * lane] = static_cast<std::int8_t>(byte);
    mask[2 * lane + 1] = -128;
    ++lane;
  }
  return _mm_load_si128(reinterpret_cast<const __m128i*>(mask));
}

// Four pixels from `at`, widened by `from` and multiplied by the weight pairs in the low
// half of `pairs`.
ZEV_TARGET_AVX2 inline __m128i multiply(const std::uint8_t* at, __m128i from,
                                        const WeightPair2& pairs) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  return _mm_madd_epi16(_mm_shuffle_epi8(bytes, from),
                        _mm_load_si128(reinterpret_cast<const __m128i*>(pairs.lanes)));
}

// The same for the four pixels at `at` and the four eight pixels on, each in its half.
ZEV_TARGET_AVX2 inline __m256i multiply_two(const std::uint8_t* at, __m256i from,
                                            const WeightPair2& pairs) {
  const __m256i bytes = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 8 * kChannels)), 1);
  return _mm256_madd_epi16(_mm256_shuffle_epi8(bytes, from), weights(pairs));
}

ZEV_TARGET_AVX2 inline __m128i fold(__m256i sums) {
  return _mm_add_epi32(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
}

ZEV_TARGET_AVX2 void horizontal_opaque_row_avx2(const std::uint8_t* src, std::int16_t* dst,
                                                const AxisTable& table, const WeightPair2* pairs,
                                                int shift) {
  // Byte 4p + c of a load is channel c of its pixel p.
  const __m128i first_from = widen_bytes({0, 4, 1, 5, 2, 6, 8, 12});
  const __m128i second_from = widen_bytes({8, 12, 1, 5, 2, 6, 9, 13});
  const __m128i third_from = widen_bytes({8, 12, 9, 13, 10, 14, 2, 6});
  const __m256i first_from_two = _mm256_broadcastsi128_si256(first_from);
  const __m256i second_from_two = _mm256_broadcastsi128_si256(second_from);
  const __m256i third_from_two = _mm256_broadcastsi128_si256(third_from);
  const __m128i alpha = _mm_set1_epi16(255 << kOpaqueFractionBits);
  const __m128i half = _mm_set1_epi32(1 << (shift - 1));
  const __m128i count = _mm_cvtsi32_si128(shift);
  const int outputs = static_cast<int>(table.first.size());
  const int steps = table.taps / 16;
  const bool last_group = table.taps % 16 != 0;
  for (int x = 0; x < outputs; ++x) {
    const std::uint8_t* pixels = window_pixels(src, table, x);
    __m256i first_two = _mm256_setzero_si256();
    __m256i second_two = first_two;
    __m256i third_two = first_two;
#pragma GCC unroll 1
    for (int step = 0; step < steps; ++step) {
      const std::uint8_t* group = pixels + step * 16 * kChannels;
      first_two = _mm256_add_epi32(first_two, multiply_two(group, first_from_two, pairs[0]));
      second_two = _mm256_add_epi32(second_two, multiply_two(group + 8, second_from_two, pairs[1]));
      third_two = _mm256_add_epi32(third_two, multiply_two(group + 16, third_from_two, pairs[2]));
      pairs += kOpaqueGroupPairs;
    }
    __m128i first = fold(first_two);
    __m128i second = fold(second_two);
    __m128i third = fold(third_two);
    if (last_group) {
      const std::uint8_t* group = pixels + steps * 16 * kChannels;
      first = _mm_add_epi32(first, multiply(group, first_from, pairs[0]));
      second = _mm_add_epi32(second, multiply(group + 8, second_from, pairs[1]));
      third = _mm_add_epi32(third, multiply(group + 16, third_from, pairs[2]));
      pairs += kOpaqueGroupPairs;
    }
    // Lanes 0-2 of each register hold R, G and B; lane 3 holds R, G and B in turn.
    const __m128i last_lanes =
        _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(_mm_unpackhi_epi32(first, second)),
                                        _mm_castsi128_ps(third), _MM_SHUFFLE(3, 3, 3, 2)));
    __m128i value = _mm_add_epi32(_mm_add_epi32(first, second), _mm_add_epi32(third, last_lanes));
    value = _mm_sra_epi32(_mm_add_epi32(value, half), count);
    value = _mm_blend_epi16(_mm_packs_epi32(value, value), alpha, 0x08);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x * kChannels), value);
  }
}

// Thirty-two values at a time; returns how many values it made.
template <typename T>
ZEV_TARGET_AVX2 int vertical_values_avx2(const T* const* rows, const std::int32_t* pairs, int taps,
                                         int shift, std::int16_t* dst, int values) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i half = _mm256_set1_epi32(1 << (shift - 1));
  const __m128i count = _mm_cvtsi32_si128(shift);
  int v = 0;
  for (; v + 32 <= values; v += 32) {
    __m256i sum[4] = {zero, zero, zero, zero};
    for (int k = 0; k < taps; k += 2) {
      const T* a = rows[k] + v;
      const T* b = (k + 1 < taps ? rows[k + 1] : rows[k]) + v;
      const __m256i w = _mm256_set1_epi32(pairs[k / 2]);
      __m256i lanes[4];
      if constexpr (sizeof(T) == 1) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
        const __m256i low = _mm256_unpacklo_epi8(va, vb);
        const __m256i high = _mm256_unpackhi_epi8(va, vb);
        lanes[0] = _mm256_unpacklo_epi8(low, zero);   // values 0-3 | 16-19
        lanes[1] = _mm256_unpackhi_epi8(low, zero);   // 4-7 | 20-23
        lanes[2] = _mm256_unpacklo_epi8(high, zero);  // 8-11 | 24-27
        lanes[3] = _mm256_unpackhi_epi8(high, zero);  // 12-15 | 28-31
      } else {
        const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
        const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 16));
        const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
        const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 16));
        lanes[0] = _mm256_unpacklo_epi16(a0, b0);  // values 0-3 | 8-11
        lanes[1] = _mm256_unpackhi_epi16(a0, b0);  // 4-7 | 12-15
        lanes[2] = _mm256_unpacklo_epi16(a1, b1);  // 16-19 | 24-27
        lanes[3] = _mm256_unpackhi_epi16(a1, b1);  // 20-23 | 28-31
      }
      for (int q = 0; q < 4; ++q) {
        sum[q] = _mm256_add_epi32(sum[q], _mm256_madd_epi16(lanes[q], w));
      }
    }
    for (__m256i& s : sum) {
      s = _mm256_sra_epi32(_mm256_add_epi32(s, half), count);
    }
    const __m256i first = _mm256_packs_epi32(sum[0], sum[1]);
    const __m256i second = _mm256_packs_epi32(sum[2], sum[3]);
    __m256i* out = reinterpret_cast<__m256i*>(dst + v);
    if constexpr (sizeof(T) == 1) {
      // first holds values 0-7 | 16-23, second 8-15 | 24-31.
      _mm256_storeu_si256(out, _mm256_permute2x128_si256(first, second, 0x20));
      _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(first, second, 0x31));
    } else {
      _mm256_storeu_si256(out, first);
      _mm256_storeu_si256(out + 1, second);
    }
  }
  return v;
}

#endif  // ZEV_CAN_COMPILE_AVX2

#endif  // __SSE2__

// One horizontal pass over rows of T at a vector width. For four pixels it holds, per
// output pixel and group of four taps, the weight pairs (w0, w2) and (w1, w3), matching
// the lanes that load_four_pixels and the unpacks below produce; for eight, the weight
// registers of horizontal_row_avx2 (working values) or horizontal_opaque_row_avx2 (8-bit
// values, which a pass reads only from opaque pictures).
template <typename T>
class HorizontalKernel {
 public:
  HorizontalKernel(const AxisTable& table, VectorWidth vectors)
      : table_(table),
        shift_(shift_for<T>(table.bits)),
        eight_(vectors == VectorWidth::eight_pixels && table.taps % 8 == 0),
        four_(vectors != VectorWidth::one_pixel && !eight_) {
#if defined(__SSE2__)
    const int outputs = static_cast<int>(table.first.size());
    for (int x = 0; x < outputs && (eight_ || four_); ++x) {
      const std::int16_t* w = window_weights(table, x);
      if (eight_ && sizeof(T) == 1) {  // 8-bit rows come only from opaque pictures
        add_opaque_pairs(w);
      } else if (eight_) {
        for (int k = 0; k < table.taps; k += 8) {
          wide_pairs_.push_back(weight_pair2(w[k], w[k + 4], w[k + 2], w[k + 6]));
          wide_pairs_.push_back(weight_pair2(w[k + 1], w[k + 5], w[k + 3], w[k + 7]));
        }
      } else {
        for (int k = 0; k + 4 <= table.taps; k += 4) {
          pairs_.push_back(weight_pair(w[k], w[k + 2]));
          pairs_.push_back(weight_pair(w[k + 1], w[k + 3]));
        }
      }
    }
#endif
  }

  void run(const T* src, std::int16_t* dst) const {
#if defined(ZEV_CAN_COMPILE_AVX2)
    if (eight_) {
      if constexpr (sizeof(T) == 1) {
        horizontal_opaque_row_avx2(src, dst, table_, wide_pairs_.data(), shift_);
      } else {
        horizontal_row_avx2(src, dst, table_, wide_pairs_.data(), shift_);
      }
      return;
    }
#endif
#if defined(__SSE2__)
    if (four_) {
      run_fours(src, dst);
      return;
    }
#endif
    const int outputs = static_cast<int>(table_.first.size());
    for (int x = 0; x < outputs; ++x) {
      std::int32_t sum[kChannels] = {0, 0, 0, 0};
      add_taps(window_pixels(src, table_, x), window_weights(table_, x), 0, table_.taps, sum);
      for (int c = 0; c < kChannels; ++c) {
        dst[x * kChannels + c] = to_working(sum[c], shift_);
      }
    }
  }

 private:
#if defined(__SSE2__)
  // The weight registers of horizontal_opaque_row_avx2 for one window: per step of
  // sixteen taps, one register of pairs for both groups of eight, the first in the low
  // half; a last group of eight alone has its pairs in the low half.
  void add_opaque_pairs(const std::int16_t* w) {
    const auto put = [&](int group, int r, std::int32_t* lanes) {
      for (int slot = 0; slot < 4; ++slot) {
        const auto& taps = kOpaqueTapPairs[r][slot];
        lanes[slot] = pair_value(w[group * 8 + taps[0]], w[group * 8 + taps[1]]);
      }
    };
    const int groups = table_.taps / 8;
    for (int group = 0; group < groups; group += 2) {
      for (int r = 0; r < kOpaqueGroupPairs; ++r) {
        WeightPair2 pair{};
        put(group, r, pair.lanes);
        if (group + 1 < groups) {
          put(group + 1, r, pair.lanes + 4);
        }
        wide_pairs_.push_back(pair);
      }
    }
  }

  void run_fours(const T* src, std::int16_t* dst) const {
    const int outputs = static_cast<int>(table_.first.size());
    const int groups = table_.taps / 4;
    const WeightPair* pairs = pairs_.data();
    for (int x = 0; x < outputs; ++x) {
      const T* pixels = window_pixels(src, table_, x);
      __m128i sum_a = _mm_setzero_si128();
      __m128i sum_b = _mm_setzero_si128();
      for (int g = 0; g < groups; ++g) {
        __m128i p01;
        __m128i p23;
        load_four_pixels(pixels + g * 16, p01, p23);
        // (r0 r2 g0 g2 b0 b2 a0 a2) and (r1 r3 g1 g3 b1 b3 a1 a3): pmaddwd then sums
        // each channel over two taps.
        const __m128i even = _mm_unpacklo_epi16(p01, p23);
        const __m128i odd = _mm_unpackhi_epi16(p01, p23);
        sum_a = _mm_add_epi32(sum_a, _mm_madd_epi16(even, load(pairs[0])));
        sum_b = _mm_add_epi32(sum_b, _mm_madd_epi16(odd, load(pairs[1])));
        pairs += 2;
      }
      __m128i sum = _mm_add_epi32(sum_a, sum_b);
      if (groups * 4 < table_.taps) {  // only for pictures narrower than the padded window
        alignas(16) std::int32_t tail[kChannels] = {0, 0, 0, 0};
        add_taps(pixels, window_weights(table_, x), groups * 4, table_.taps, tail);
        sum = _mm_add_epi32(sum, _mm_load_si128(reinterpret_cast<const __m128i*>(tail)));
      }
      const __m128i value = round_shift(sum, shift_);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x * kChannels),
                       _mm_packs_epi32(value, value));
    }
  }

  std::vector<WeightPair> pairs_;
  std::vector<WeightPair2> wide_pairs_;
#endif
  const AxisTable& table_;
  int shift_;
  bool eight_;
  bool four_;
};

// One vertical pass over rows of T at a vector width. Per output row it holds the weight
// pairs (w0, w1), (w2, w3), ...; an odd last tap pairs with a copy of its own row under
// weight 0. Its set-up has the shape of HorizontalKernel's, a twin on purpose: the pairs
// are laid out for other unpacks.
template <typename T>
class VerticalKernel {
 public:
  VerticalKernel(const AxisTable& table, VectorWidth vectors)
      : table_(table),
        shift_(shift_for<T>(table.bits)),
        pair_count_((table.taps + 1) / 2),
        vectors_(vectors) {
    const int outputs = static_cast<int>(table.first.size());
    for (int y = 0; y < outputs && vectors != VectorWidth::one_pixel; ++y) {
      const std::int16_t* w = window_weights(table, y);
      for (int k = 0; k < table.taps; k += 2) {
        pairs_.push_back(pair_value(w[k], k + 1 < table.taps ? w[k + 1] : std::int16_t{0}));
      }
    }
  }

  // Output row y of `values` values from the rows rows[0..taps).
  void run(const T* const* rows, int y, std::int16_t* dst, int values) const {
    int v = 0;
#if defined(ZEV_CAN_COMPILE_AVX2)
    if (vectors_ == VectorWidth::eight_pixels) {
      v = vertical_values_avx2(rows, pairs(y), table_.taps, shift_, dst, values);
    }
#endif
#if defined(__SSE2__)
    if (vectors_ != VectorWidth::one_pixel) {
      v = run_fours(rows, y, dst, v, values);
    }
#endif
    vertical_values(rows, window_weights(table_, y), table_.taps, shift_, dst, v, values);
  }

 private:
  const std::int32_t* pairs(int y) const {
    return pairs_.data() + static_cast<std::size_t>(y) * pair_count_;
  }

#if defined(__SSE2__)
  // Sixteen values at a time from value v on; returns where it stopped.
  int run_fours(const T* const* rows, int y, std::int16_t* dst, int v, int values) const {
    const int taps = table_.taps;
    const std::int32_t* weight_pairs = pairs(y);
    for (; v + 16 <= values; v += 16) {
      __m128i sum[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(),
                        _mm_setzero_si128()};
      for (int k = 0; k < taps; k += 2) {
        const T* second = k + 1 < taps ? rows[k + 1] : rows[k];
        __m128i lanes[4];
        interleave_rows(rows[k] + v, second + v, lanes);
        const __m128i w = _mm_set1_epi32(weight_pairs[k / 2]);
        for (int q = 0; q < 4; ++q) {
          sum[q] = _mm_add_epi32(sum[q], _mm_madd_epi16(lanes[q], w));
        }
      }
      const __m128i low = _mm_packs_epi32(round_shift(sum[0], shift_), round_shift(sum[1], shift_));
      const __m128i high =
          _mm_packs_epi32(round_shift(sum[2], shift_), round_shift(sum[3], shift_));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + v), low);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + v + 8), high);
    }
    return v;
  }
#endif

  const AxisTable& table_;
  int shift_;
  int pair_count_;
  VectorWidth vectors_;
  std::vector<std::int32_t> pairs_;
};

}  // namespace

template <typename T>
bool run_horizontal(const RowSource<T>& source, int first_row, int rows, const AxisTable& table,
                    VectorWidth vectors, std::int16_t* dst, std::size_t stride) {
  const HorizontalKernel<T> kernel(table, vectors);
  for (int y = 0; y < rows; ++y) {
    const T* row = source(first_row + y);
    if (row == nullptr) {
      return false;
    }
    kernel.run(row, dst + static_cast<std::size_t>(y) * stride);
  }
  return true;
}

template <typename T>
void run_vertical(const RowSource<T>& source, int values, const AxisTable& table,
                  VectorWidth vectors, std::int16_t* dst) {
  const VerticalKernel<T> kernel(table, vectors);
  std::vector<const T*> rows(static_cast<std::size_t>(table.taps));
  const int outputs = static_cast<int>(table.first.size());
  for (int n = 0; n < outputs; ++n) {
    const int first = table.first[static_cast<std::size_t>(n)];
    for (int k = 0; k < table.taps; ++k) {
      rows[static_cast<std::size_t>(k)] = source(first + k);
    }
    kernel.run(rows.data(), n, dst + static_cast<std::size_t>(n) * values, values);
  }
}

template bool run_horizontal(const RowSource<std::uint8_t>&, int, int, const AxisTable&,
                             VectorWidth, std::int16_t*, std::size_t);
template bool run_horizontal(const RowSource<std::int16_t>&, int, int, const AxisTable&,
                             VectorWidth, std::int16_t*, std::size_t);
template void run_vertical(const RowSource<std::uint8_t>&, int, const AxisTable&, VectorWidth,
                           std::int16_t*);
template void run_vertical(const RowSource<std::int16_t>&, int, const AxisTable&, VectorWidth,
                           std::int16_t*);

}  // namespace zev::render::lanczos
