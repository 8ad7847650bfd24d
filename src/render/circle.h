#pragma once
// Circles of a whole-numbered radius r around a pixel centre, rasterised row by row.
//
// Coverage: the pixels whose centres lie within r + 0.5 of the centre, so the circle spans
// 2r + 1 pixels across, like the box [c - r, c + r] in which it is inscribed. The test
// (2dx)^2 + (2dy)^2 <= (2r + 1)^2 is exact in integers.
//
// Outline of width w: the ring w pixels wide inside the circle's edge, that is the
// circle of radius r without the circle of radius r - w drawn by the same rule.

#include "render/spans.h"

namespace zev::render {

// A figure for DrawSurface::draw_figure.
class CircleFigure {
 public:
  CircleFigure(int cx, int cy, int radius) : cx_(cx), cy_(cy), radius_(radius) {}

  int top() const { return cy_ - radius_; }
  int bottom() const { return cy_ + radius_; }

  // Replaces `out` with the pixels of row y that the circle covers.
  void covered(int y, SpanRow& out) const;

  // Replaces `out` with the outline pixels of row y; the neighbouring rows are not needed.
  void outline(int y, int width, const SpanRow& above, const SpanRow& here, const SpanRow& below,
               SpanRow& out) const;

 private:
  int cx_;
  int cy_;
  int radius_;
};

}  // namespace zev::render
