#pragma once
// The vector widths that this build can run on this processor, so that a test can run a
// pass at each of them and compare the results.

#include <vector>

#include "render/vector_width.h"

namespace zev::test {

inline std::vector<render::VectorWidth> supported_vector_widths() {
  std::vector<render::VectorWidth> widths;
  for (const render::VectorWidth width :
       {render::VectorWidth::one_pixel, render::VectorWidth::four_pixels,
        render::VectorWidth::eight_pixels}) {
    if (render::vector_width_supported(width)) {
      widths.push_back(width);
    }
  }
  return widths;
}

inline const char* name_of(render::VectorWidth width) {
  switch (width) {
    case render::VectorWidth::one_pixel:
      return "one pixel";
    case render::VectorWidth::four_pixels:
      return "four pixels";
    case render::VectorWidth::eight_pixels:
      return "eight pixels";
  }
  return "?";
}

}  // namespace zev::test
