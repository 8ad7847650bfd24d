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

// A figure for DrawSurface::draw_figure. The work is done edge by edge: every edge
// drops its crossings (and, for an outline, its near pixels) into buckets of rows, so a
// row costs only what crosses it. Only the rows first_row - 1 to last_row + 1 are kept.
class PolygonFigure {
 public:
  PolygonFigure(std::span<const Point> vertices, int first_row, int last_row);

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
    double length;
    double ux, uy;          // unit direction from low to high; uy >= 0
    double inv_ux, inv_uy;  // 1 / ux and 1 / uy, or 0 where those are 0
  };

  // Buckets one entry per edge and row into `entries`, grouped by row: rows_of(edge)
  // gives the edge's rows as a pair (cut to the window by the caller's rule), and
  // value(edge, row) the entry; start[row - window_first_] is where a row's group begins.
  template <typename T, typename RowsOf, typename Value>
  void bucket(RowsOf rows_of, Value value, std::vector<int>& start, std::vector<T>& entries);

  void add_crossing_spans(double y, bool include_low_end, SpanRow& out);
  void bucket_crossings();
  void bucket_near_edges(double reach);
  bool in_window(int y) const { return y >= window_first_ && y <= window_last_; }

  std::vector<Edge> edges_;
  int top_ = 1;
  int bottom_ = 0;
  int window_first_ = 1;
  int window_last_ = 0;
  std::vector<int> vertex_rows_;  // rows on which a vertex lies exactly

  std::vector<int> crossing_start_;  // per window row, its first entry in crossings_
  std::vector<double> crossings_;    // low end included, high end excluded
  double near_reach_ = -1;
  std::vector<int> near_start_;
  std::vector<Span> near_spans_;  // one per edge and row, possibly empty (x1 > x2)
  std::vector<double> scratch_;
  std::vector<int> row_counts_;
};

}  // namespace zev::render
