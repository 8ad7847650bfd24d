// The sampled kernel: a window's sum, added up from the samples its taps lie between,
// is the kernel added tap by tap, and the tap it names as the centre is the nearest.

#include "render/lanczos_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "render/lanczos_weights.h"

namespace zev::render::lanczos {
namespace {

// The taps of output pixel i of a reduction, as lanczos_table.h describes them.
KernelLine line_of(Axis axis, int i) {
  return {2LL * axis.out, axis.out - (2LL * i + 1) * axis.in, 2.0 * axis.in};
}

std::int64_t numerator(const KernelLine& line, int j) {
  return line.step * j + line.offset;
}

// Whole windows and windows cut by either end of the picture; parts of a window on one
// side of the centre, beside it and the centre alone; from a few taps to millions, with
// several taps between two samples and with several samples between two taps, either
// side of the reduction from which windows are added up sample by sample (32768).
TEST(LanczosTable, SumIsTheKernelAddedTapByTapAndTheCentreIsTheNearestTap) {
  const struct {
    Axis axis;
    int i;
  } cases[] = {{{100, 3}, 0},       {{100, 3}, 1},      {{5000, 260}, 0},     {{5000, 260}, 130},
               {{5001, 2}, 1},      {{1000003, 7}, 6},  {{33000000, 86}, 43}, {{33000000, 86}, 0},
               {{3 * 32768, 3}, 1}, {{3 * 32767, 3}, 1}};
  for (const auto& c : cases) {
    const KernelLine line = line_of(c.axis, c.i);
    const TapRange window = taps_with_weight(c.axis, c.i);
    // The tap nearest the centre, the first of two.
    int nearest = window.first;
    for (int j = window.first; j < window.end; ++j) {
      if (std::llabs(numerator(line, j)) < std::llabs(numerator(line, nearest))) {
        nearest = j;
      }
    }
    const TapRange parts[] = {{window.first, window.end},
                              {window.first, nearest},
                              {nearest, nearest + 1},
                              {nearest + 1, window.end},
                              {nearest - 1, nearest + 2}};
    for (const TapRange part : parts) {
      const std::string name = std::to_string(c.axis.in) + " -> " + std::to_string(c.axis.out) +
                               " pixel " + std::to_string(c.i) + " taps " +
                               std::to_string(part.first) + " to " + std::to_string(part.end);
      if (part.first < window.first || part.end > window.end || part.first >= part.end) {
        continue;
      }
      double exact = 0.0;
      int part_nearest = part.first;
      for (int j = part.first; j < part.end; ++j) {
        exact += lanczos3(static_cast<double>(numerator(line, j)) / line.denominator);
        if (std::llabs(numerator(line, j)) < std::llabs(numerator(line, part_nearest))) {
          part_nearest = j;
        }
      }
      const int count = part.end - part.first;
      const KernelSummary summary = summarise_kernel(line, part.first, count);
      // Each interpolated value is within 3e-8 of the kernel.
      EXPECT_NEAR(summary.sum, exact, 3e-8 * count + 1e-12 * std::fabs(exact)) << name;
      EXPECT_EQ(summary.centre, part_nearest) << name;
    }
  }
}

}  // namespace
}  // namespace zev::render::lanczos
