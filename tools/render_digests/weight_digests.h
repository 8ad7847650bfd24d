#pragma once
// Digests of the Lanczos weight tables that the resampler uses for an axis (int16
// tables, or int64 windows where int16 weights are too coarse, at each number of fraction
// bits that a pass may give the axis), and of star vertices. A sine that differs in a
// last bit changes a table only where a weight lies near a rounding tie: comparing
// these lines between builds shows where.

#include <string>
#include <vector>

#include "render/lanczos_weights.h"

namespace zev::conformance {

// "in out kind+bits digest" for each distinct table of the axis; kind is n (int16) or
// w (int64).
std::vector<std::string> weight_digest_lines(render::lanczos::Axis axis);

// The int64 window of output pixel i made whole, its rest added: the weights that a pass
// sums.
render::lanczos::FixedWindow<std::int64_t> whole_int64_window(render::lanczos::Axis axis, int i,
                                                              int bits);

// "star radius points digest" for star_vertices(128, 128, radius, points).
std::string star_digest_line(int radius, int points);

// Axes far beyond the sweep of 1-600 x 1-300 pixels: large reductions.
std::vector<render::lanczos::Axis> large_reductions();

}  // namespace zev::conformance
