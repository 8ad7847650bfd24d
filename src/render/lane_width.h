#pragma once
// The pixel passes of the weathering effects run several pixels per instruction where
// the processor can: four with SSE2, eight with AVX2 where it is present at run time.
// Every width gives exactly the results of one pixel at a time.

#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#define ZEV_EIGHT_PIXEL_LANES 1
#define ZEV_TARGET_AVX2 __attribute__((target("avx2")))
#endif

namespace zev::render {

enum class LaneWidth { one_pixel, four_pixels, eight_pixels };

// Whether this build can run passes at `width` on this processor.
bool lane_width_supported(LaneWidth width);

// The widest supported width, which the passes use unless told otherwise.
LaneWidth widest_lane_width();

}  // namespace zev::render
