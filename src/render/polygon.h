#pragma once
// Polygons with fractional vertices, rasterised row by row.
//
// Coverage: a pixel belongs to the polygon when its centre (x, y) lies inside the polygon
// or on its boundary. Vertices on whole pixel positions are therefore included, and a
// polygon with whole-numbered vertices covers exactly the box of its vertices: a diamond
// with its corners 35 pixels from the centre spans 71 pixels across.
//
// Outline of width w: the covered pixels whose centres lie within w - 0.5 of an edge,
// that is the inner half of a band 2w - 1 wide centred on each edge, together with every
// covered pixel that has an uncovered neighbour to its left, right, top or bottom. The
// second set keeps a one-pixel outline free of gaps on steep and shallow edges alike;
// from width 2 on it lies inside the band anyway.

#include <span>
#include <vector>

#include "render/spans.h"

namespace zev::render {

struct Point {
  double x;
  double y;
};

// A figure for DrawSurface::draw_figure.
class PolygonFigure {
 public:
  explicit PolygonFigure(std::span<const Point> vertices);

  int top() const { return top_; }        // no row above is covered
  int bottom() const { return bottom_; }  // no row below is covered

  // Replaces `out` with the normalised pixels of row y that the polygon covers.
  void covered(int y, SpanRow& out);

  // Replaces `out` with the outline pixels of row y, given the coverage of rows y - 1,
  // y and y + 1. The spans may overlap.
  void outline(int y, int width, const SpanRow& above, const SpanRow& here, const SpanRow& below,
               SpanRow& out);

 private:
  struct Edge {
    Point low;   // the end with the smaller y
    Point high;  // the end with the larger y (or the second end of a horizontal edge)
  };

  void add_crossing_spans(double y, bool include_low_end, SpanRow& out);
  void near_edges(double y, double reach, SpanRow& out) const;

  std::vector<Edge> edges_;
  int top_ = 1;
  int bottom_ = 0;
  std::vector<double> crossings_;  // scratch, reused from row to row
  SpanRow near_;                   // scratch, reused from row to row
};

}  // namespace zev::render
