#pragma once
// The lane widths that this build can run on this processor, so that a test can run a
// pass at each of them and compare the results.

#include <vector>

#include "render/lane_width.h"

namespace zev::test {

inline std::vector<render::LaneWidth> supported_lane_widths() {
  std::vector<render::LaneWidth> widths;
  for (const render::LaneWidth width :
       {render::LaneWidth::one_pixel, render::LaneWidth::four_pixels,
        render::LaneWidth::eight_pixels}) {
    if (render::lane_width_supported(width)) {
      widths.push_back(width);
    }
  }
  return widths;
}

inline const char* name_of(render::LaneWidth width) {
  switch (width) {
    case render::LaneWidth::one_pixel:
      return "one pixel";
    case render::LaneWidth::four_pixels:
      return "four pixels";
    case render::LaneWidth::eight_pixels:
      return "eight pixels";
  }
  return "?";
}

}  // namespace zev::test
