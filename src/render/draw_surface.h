#pragma once
// The drawing surface of one render. It paints filled and outlined figures straight
// into the raster's pixels: every covered pixel takes the figure's colour in all
// four channels, with no blending and no anti-aliasing. Whatever falls outside the
// raster is dropped.

#include <span>

#include "render/polygon.h"
#include "render/raster.h"

namespace zev::render {

class DrawSurface {
 public:
  explicit DrawSurface(Raster& target) : target_(target) {}

  Raster& target() { return target_; }

  // Fills the box with corners (x1, y1) and (x2, y2), both included.
  void fill_rect(int x1, int y1, int x2, int y2, Rgba colour);

  // Fills row y from x1 to x2, both included.
  void fill_span(int y, int x1, int x2, Rgba colour);

  // Figures are filled first and then outlined over the fill, the outline lying inside
  // the figure's edge, `outline_width` pixels wide; width 0 paints no outline. circle.h
  // and polygon.h say exactly which pixels each covers.
  void draw_circle(int cx, int cy, int radius, Rgba fill, Rgba outline, int outline_width);
  void draw_polygon(std::span<const Point> vertices, Rgba fill, Rgba outline, int outline_width);

 private:
  template <typename Figure>
  void draw_figure(Figure& figure, Rgba fill, Rgba outline, int outline_width);

  Raster& target_;
};

}  // namespace zev::render
