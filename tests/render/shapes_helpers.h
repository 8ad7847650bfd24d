#pragma once
// Helpers for the shape tests: the box of pixels that differ from the background.

#include <ostream>

#include "render/raster.h"

namespace zev::test {

// A box with both corners included; all -1 when empty.
struct Box {
  int x1 = -1;
  int y1 = -1;
  int x2 = -1;
  int y2 = -1;
  friend bool operator==(const Box&, const Box&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Box& box) {
  return out << "[x " << box.x1 << ".." << box.x2 << ", y " << box.y1 << ".." << box.y2 << ']';
}

inline Box changed_box(const render::Raster& img, render::Rgba background) {
  Box box;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      if (img.at(x, y) == background)
        continue;
      if (box.x1 < 0 || x < box.x1)
        box.x1 = x;
      if (box.x2 < x)
        box.x2 = x;
      if (box.y1 < 0)
        box.y1 = y;
      box.y2 = y;
    }
  }
  return box;
}

}  // namespace zev::test
