// The weights of one axis: the rules that the fixed-point passes rely on, checked on
// the weights themselves for enlargements, reductions and reductions by thousands.

#include "render/lanczos_weights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "weight_digests.h"

namespace zev::render::lanczos {
namespace {

const Axis kAxes[] = {{1, 7},     {2, 600}, {4, 5},      {17, 256},   {256, 256 - 1},
                      {64, 7},    {97, 1},  {2048, 256}, {5000, 260}, {32768, 1},
                      {40000, 3}, {3, 2},   {600, 599}};

std::string name_of(Axis axis) {
  return std::to_string(axis.in) + " -> " + std::to_string(axis.out);
}

template <typename Weight>
std::int64_t sum_of(const std::vector<Weight>& weights) {
  return std::accumulate(weights.begin(), weights.end(), std::int64_t{0});
}

// Whatever the pass, a window's fixed-point weights sum to exactly one, so a uniform
// picture keeps its value; output pixel i mirrors output pixel out - 1 - i, so a
// symmetric picture stays symmetric; and every window lies inside the picture within
// the tap count that the passes reserve for it.
TEST(LanczosWeights, FixedWindowsSumToOneMirrorAndFitTheirTaps) {
  for (const Axis axis : kAxes) {
    const int taps = window_taps(axis);
    for (const std::int64_t max_input : {std::int64_t{255}, std::int64_t{32767}}) {
      const PassAxis pass = pass_axis(axis, max_input);
      for (int i = 0; i < axis.out; ++i) {
        const auto narrow = fixed_window(axis, i, 14);
        const auto wide = conformance::whole_int64_window(axis, i, kInt64Bits);
        const auto mirror = conformance::whole_int64_window(axis, axis.out - 1 - i, kInt64Bits);
        ASSERT_EQ(sum_of(narrow.weights), 1 << 14) << name_of(axis) << " pixel " << i;
        ASSERT_EQ(sum_of(wide.weights), std::int64_t{1} << kInt64Bits)
            << name_of(axis) << " pixel " << i;
        const int size = static_cast<int>(wide.weights.size());
        if (2 * i + 1 != axis.out) {  // the middle pixel is its own mirror
          ASSERT_TRUE(std::equal(wide.weights.begin(), wide.weights.end(), mirror.weights.rbegin(),
                                 mirror.weights.rend()))
              << name_of(axis) << " pixel " << i;
          ASSERT_EQ(wide.first, axis.in - mirror.first - size) << name_of(axis) << " pixel " << i;
        }
        ASSERT_GE(wide.first, 0) << name_of(axis) << " pixel " << i;
        ASSERT_LE(wide.first + size, axis.in) << name_of(axis) << " pixel " << i;
        ASSERT_LE(size, taps) << name_of(axis) << " pixel " << i;
        if (pass.int16_weights) {
          ASSERT_EQ(sum_of(fixed_window(axis, i, pass.bits).weights), 1 << pass.bits)
              << name_of(axis) << " pixel " << i;
        }
      }
    }
  }
}

// The fraction bits follow from bounds on |weight| and on the sum of |weight| of a
// window, not from the windows; every window keeps them.
TEST(LanczosWeights, EveryWindowKeepsTheBoundsThatChooseTheBits) {
  for (int in = 1; in <= 120; ++in) {
    for (int out = 1; out <= 120; ++out) {
      const Axis axis{in, out};
      for (int i = 0; i < out; ++i) {
        const ExactWindow window = exact_window(axis, i);
        double abs_sum = 0.0;
        for (const double weight : window.weights) {
          ASSERT_LE(std::fabs(weight) * axis.factor(), kMaxWeightTimesFactor)
              << name_of(axis) << " pixel " << i;
          abs_sum += std::fabs(weight);
        }
        ASSERT_LE(abs_sum, kMaxAbsSum) << name_of(axis) << " pixel " << i;
        ASSERT_NEAR(std::accumulate(window.weights.begin(), window.weights.end(), 0.0), 1.0, 1e-12);
      }
    }
  }
}

// int64 windows, made from the sampled kernel without a sine per tap, give the exact
// weights, from a few taps to nearly a million: over the taps inside the kernel's support
// (the exact window may drop an end tap whose weight is exactly 0), within the sampling
// error and the rounding of taps / 2 units that the largest weight takes.
TEST(LanczosWeights, Int64WindowsMatchExactWindows) {
  std::vector<Axis> axes(std::begin(kAxes), std::end(kAxes));
  axes.insert(axes.end(), {{1000003, 7}, {3000017, 86}});
  for (const Axis axis : axes) {
    const int taps = window_taps(axis);
    const int bits = int64_bits(axis, taps);
    const double one = std::ldexp(1.0, bits);
    for (const int i : {0, axis.out / 2, axis.out - 1}) {
      const ExactWindow exact = exact_window(axis, i);
      const auto wide = conformance::whole_int64_window(axis, i, bits);
      const auto exact_end = exact.first + static_cast<int>(exact.weights.size());
      const auto wide_end = wide.first + static_cast<int>(wide.weights.size());
      ASSERT_LE(wide.first, exact.first) << name_of(axis) << " pixel " << i;
      ASSERT_GE(wide_end, exact_end) << name_of(axis) << " pixel " << i;
      ASSERT_LE(exact.first - wide.first + wide_end - exact_end, 2)
          << name_of(axis) << " pixel " << i;
      for (int j = wide.first; j < wide_end; ++j) {
        const double want = j >= exact.first && j < exact_end
                                ? exact.weights[static_cast<std::size_t>(j - exact.first)]
                                : 0.0;
        const double got =
            static_cast<double>(wide.weights[static_cast<std::size_t>(j - wide.first)]) / one;
        ASSERT_NEAR(got, want, 1e-7 / axis.factor() + (taps / 2 + 1) / one)
            << name_of(axis) << " pixel " << i << " tap " << j;
      }
      ASSERT_LE(static_cast<double>(*std::max_element(wide.weights.begin(), wide.weights.end())),
                2147483647.0)
          << name_of(axis) << " pixel " << i;
    }
  }
}

// int64 windows come out the same however they are asked for: whole, or in pieces that do
// not start on a group of four, forwards or mirrored; and the rest goes to the tap
// nearest the centre, which has the largest rounded weight.
TEST(LanczosWeights, Int64WindowsAreTheSameInAnyPiecesAndTheRestGoesToTheCentre) {
  const Axis axes[] = {{100, 3}, {5000, 260}, {32768, 1}, {100003, 7}, {15000000, 86}};
  for (const Axis axis : axes) {
    const int bits = int64_bits(axis, window_taps(axis));
    for (const int i : {0, 1, axis.out / 2, axis.out - 1}) {
      const auto made_in_pieces = [&](int piece) {
        Int64Window window(axis, i, bits);
        std::vector<std::int64_t> weights(static_cast<std::size_t>(window.size()));
        for (int from = 0; from < window.size(); from += piece) {
          window.rounded_weights(from, std::min(piece, window.size() - from),
                                 weights.data() + from);
        }
        return std::pair(window, weights);
      };
      const auto [window, rounded] = made_in_pieces(1 << 30);
      const Int64Window::Rest rest = window.rest();
      long long nearest = std::numeric_limits<long long>::max();
      for (int j = window.first(); j < window.first() + window.size(); ++j) {
        nearest = std::min(nearest, std::llabs((2LL * j + 1) * axis.out - (2LL * i + 1) * axis.in));
      }
      const int centre = window.first() + rest.position;
      EXPECT_EQ(std::llabs((2LL * centre + 1) * axis.out - (2LL * i + 1) * axis.in), nearest)
          << name_of(axis) << " pixel " << i;
      EXPECT_EQ(rounded[static_cast<std::size_t>(rest.position)],
                *std::max_element(rounded.begin(), rounded.end()))
          << name_of(axis) << " pixel " << i;
      EXPECT_EQ(sum_of(rounded) + rest.difference, std::int64_t{1} << bits)
          << name_of(axis) << " pixel " << i;
      for (const int piece : {7, 65537}) {
        const auto [again, weights] = made_in_pieces(piece);
        ASSERT_EQ(weights, rounded) << name_of(axis) << " pixel " << i << " in pieces of " << piece;
        ASSERT_EQ(again.rest().difference, rest.difference) << name_of(axis) << " pixel " << i;
      }
    }
  }
}

// int16 weights serve only where their rounding cannot move a result by more than two
// 8-bit steps (taps / 2^bits at most 1/128 of full scale); otherwise the pass takes
// int64 weights.
TEST(LanczosWeights, Int16WeightsOnlyWhereTheyArePreciseEnough) {
  const struct {
    Axis axis;
    std::int64_t max_input;
    bool int16_weights;
  } cases[] = {{{2048, 256}, 32767, true}, {{1024, 70}, 32767, true},
               {{8192, 86}, 255, true},    {{8192, 86}, 32767, false},
               {{32768, 1}, 32767, false}, {{15000000, 260}, 255, false},
               {{3, 17}, 32767, true}};
  for (const auto& c : cases) {
    const PassAxis pass = pass_axis(c.axis, c.max_input);
    EXPECT_EQ(pass.int16_weights, c.int16_weights)
        << name_of(c.axis) << " reading up to " << c.max_input;
    if (pass.int16_weights) {
      EXPECT_GE(std::ldexp(1.0, pass.bits), kInt16Precision * pass.taps) << name_of(c.axis);
      EXPECT_GT(pass.bits, kOpaqueFractionBits) << name_of(c.axis);
    }
  }
}

}  // namespace
}  // namespace zev::render::lanczos
