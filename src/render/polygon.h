#pragma once
// Polygons with fractional vertices, rasterised row by row.
//
// Coverage: a pixel belongs to the polygon when its centre (x, y) lies inside the polygon
// or on its boundary. Vertices on whole pixel positions are therefore included, and a
// polygon with whole-numbered vertices covers exactly the box of its vertices: a diamond
// with its corners 35 pixels from the centre spans 71 pixels across.
//
// Outline of width w: at width 1, the covered pixels that have an uncovered neighbour to
// their left, right, top or bottom, a line one pixel wide along every edge that has no
// gaps on steep or shallow edges; from width 2 on, the covered pixels whose centres lie
// within w - 0.5 of an edge, that is the inner half of a band 2w - 1 wide centred on
// each edge. (That band holds every pixel of the width-1 line: such a pixel lies within
// 1 of the boundary.)

#include <span>
#include <vector>

#include "render/spans.h"

namespace zev::render {

struct Point {
  double x;
  double y;
};

// A figure for DrawSurface::draw_figure. Rows are asked for in increasing order (a step
// back starts the sweep over), and each costs only the work for the edges that reach it.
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
    Point low;     // the end with the smaller y
    Point high;    // the end with the larger y (or the second end of a horizontal edge)
    double slope;  // dx / dy, 0 for a horizontal edge
    double length;
    double ux, uy;          // unit direction from low to high; uy >= 0
    double inv_ux, inv_uy;  // 1 / ux and 1 / uy, or 0 where those are 0
  };

  // The edges whose rows, widened by `margin` above and below, include the sweep's row:
  // `count` indices into edges_ (which is sorted by low.y) at the front of `active`.
  struct Sweep {
    double margin = 0;
    int row = 0;
    std::size_t next = 0;  // the next edge to join
    std::size_t count = 0;
    std::vector<std::size_t> active;
  };
  void advance(Sweep& sweep, int y) const;

  void add_crossing_spans(double y, bool include_low_end, SpanRow& out);

  // The pixels of row y whose centres lie within `reach` of the edge, or an empty span.
  static Span near_edge(const Edge& edge, double y, double reach);

  std::vector<Edge> edges_;
  int top_ = 1;
  int bottom_ = 0;
  Sweep crossing_sweep_;
  Sweep near_sweep_;
  std::vector<double> crossings_;  // scratch, one place per edge
};

}  // namespace zev::render
