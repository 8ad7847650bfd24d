#pragma once
// Lanczos-3 read from a table instead of computed, for the windows of int64 weights, which
// hold thousands to millions of taps: a sine and a division per tap would cost most of
// the scale. The kernel is sampled at 4096 points per unit over [0, 3] once and
// interpolated linearly, within 3e-8 of the kernel (h^2 / 8 times |kernel''| below 3.5),
// which moves a normalised window's result by well under 1e-6 of full scale.
//
// A window's weights are its kernel values divided by their sum, added tap by tap in a
// fixed order in plain code, the same on every target; the window is walked once more for
// its rounded weights, a vector of taps at a time where the processor has vectors. Every
// target gives the same weights, since each comes from the same operations in the same
// order (the distance's numerator is a whole number far below 2^53, so adding the step to
// it is exact; there is no fused multiply-add).

#include <cstdint>

namespace zev::render::lanczos {

// The taps of one window: source pixel j lies (step * j + offset) / denominator kernel
// units away from the output pixel's centre; step > 0, and the denominator is a whole
// number.
struct KernelLine {
  std::int64_t step;
  std::int64_t offset;
  double denominator;
};

struct KernelSummary {
  double sum = 0.0;  // of the interpolated values over the taps
  int centre = 0;    // the tap nearest the centre (the first of two), whose value is largest
};

// The kernel over the source pixels [first, first + count), count > 0, all inside the
// kernel's support.
KernelSummary summarise_kernel(const KernelLine& line, int first, int count);

// out[k] = floor(v * scale + 0.5) for the kernel's value v at source pixel first + k,
// k < count; |v * scale| must stay below 2^50. Returns the sum of out.
std::int64_t round_kernel(const KernelLine& line, int first, int count, double scale,
                          std::int64_t* out);

}  // namespace zev::render::lanczos
