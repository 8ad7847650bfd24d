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

#include <memory>
#include <span>
#include <vector>

#include "render/spans.h"

namespace zev::render {

struct Point {
  double x;
  double y;
};

// A figure for DrawSurface::draw_figure. The work is done edge by edge into a table of
// rows with one cell per edge: each edge writes its crossing of every row it spans and,
// for an outline, its near pixels, so a row costs only what reaches it. Only the rows
// first_row - 1 to last_row + 1 are kept.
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
  };

  // A table with one row per window row and one cell per edge.
  template <typename T>
  struct RowTable {
    std::unique_ptr<T[]> cells;  // row by row, one cell per edge
    std::unique_ptr<int[]> counts;
  };
  template <typename T>
  RowTable<T> make_table() const;

  void fill_crossings();
  void fill_near_edges(double reach);
  void add_spans_from_above(double y, SpanRow& out) const;
  bool in_window(int y) const { return y >= window_first_ && y <= window_last_; }

  std::vector<Edge> edges_;
  int top_ = 1;
  int bottom_ = 0;
  int window_first_ = 1;
  int window_last_ = 0;
  RowTable<double> crossings_;  // each edge from its low end, its high end excluded
  std::unique_ptr<bool[]> vertex_on_row_;
  double near_reach_ = -1;
  RowTable<Span> near_;
};

}  // namespace zev::render
