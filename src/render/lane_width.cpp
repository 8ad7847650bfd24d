/*
 * Combines a compile-time limit with a run-time processor check and remembers the widest width
 * that passes both.
 */
#include "render/lane_width.h"

namespace zev::render {

bool lane_width_supported(LaneWidth width) {
  switch (width) {
    case LaneWidth::one_pixel:
      return true;
    case LaneWidth::four_pixels:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case LaneWidth::eight_pixels:
#if defined(ZEV_EIGHT_PIXEL_LANES)
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
  }
  return false;
}

LaneWidth widest_lane_width() {
  // The choice is made on the first call and kept; initialising a local static is thread-safe.
  static const LaneWidth widest =
      lane_width_supported(LaneWidth::eight_pixels)  ? LaneWidth::eight_pixels
      : lane_width_supported(LaneWidth::four_pixels) ? LaneWidth::four_pixels
                                                     : LaneWidth::one_pixel;
  return widest;
}

}  // namespace zev::render
