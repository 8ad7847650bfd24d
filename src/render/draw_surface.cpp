#include "render/draw_surface.h"

#include <algorithm>

namespace zev::render {

void DrawSurface::fill_span(int y, int x1, int x2, Rgba colour) {
  if (y < 0 || y >= target_.height()) {
    return;
  }
  x1 = std::max(x1, 0);
  x2 = std::min(x2, target_.width() - 1);
  if (x1 > x2) {
    return;
  }
  auto row = target_.row(y);
  std::fill(row.begin() + x1, row.begin() + x2 + 1, colour);
}

void DrawSurface::fill_rect(int x1, int y1, int x2, int y2, Rgba colour) {
  const int top = std::max(y1, 0);
  const int bottom = std::min(y2, target_.height() - 1);
  for (int y = top; y <= bottom; ++y) {
    fill_span(y, x1, x2, colour);
  }
}

}  // namespace zev::render
