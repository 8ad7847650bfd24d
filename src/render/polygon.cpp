#include "render/polygon.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace zev::render {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// floor and ceil for finite values well inside the int range, without a library call.
int floor_to_int(double x) {
  const int truncated = static_cast<int>(x);
  return truncated - (x < truncated ? 1 : 0);
}
int ceil_to_int(double x) {
  const int truncated = static_cast<int>(x);
  return truncated + (x > truncated ? 1 : 0);
}

// Pairs sorted crossings into the spans of the pixel centres between them.
void append_spans(double* xs, int count, SpanRow& out) {
  assert(count % 2 == 0);
  // A row crosses a handful of edges: insertion sort.
  for (int i = 1; i < count; ++i) {
    const double x = xs[i];
    int j = i;
    for (; j > 0 && xs[j - 1] > x; --j) {
      xs[j] = xs[j - 1];
    }
    xs[j] = x;
  }
  for (int i = 0; i + 1 < count; i += 2) {
    const int x1 = ceil_to_int(xs[i]);
    const int x2 = floor_to_int(xs[i + 1]);
    if (x1 <= x2) {
      out.push_back({x1, x2});
    }
  }
}

// Where the line through low and high (not horizontal) crosses row y. An end on the row
// is used as it is, so that whole-numbered vertices stay exact.
double crossing_x(const Point& low, const Point& high, double y) {
  if (y == low.y) {
    return low.x;
  }
  if (y == high.y) {
    return high.x;
  }
  return low.x + (y - low.y) * (high.x - low.x) / (high.y - low.y);
}

}  // namespace

PolygonFigure::PolygonFigure(std::span<const Point> vertices, int first_row, int last_row) {
  if (vertices.empty()) {
    return;
  }
  double min_y = kInfinity;
  double max_y = -kInfinity;
  edges_.reserve(vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const Point& from = vertices[i];
    const Point& to = vertices[(i + 1) % vertices.size()];
    edges_.push_back(from.y <= to.y ? Edge{from, to} : Edge{to, from});
    min_y = std::min(min_y, from.y);
    max_y = std::max(max_y, from.y);
  }
  top_ = ceil_to_int(min_y);
  bottom_ = floor_to_int(max_y);
  window_first_ = std::max(top_, first_row) - 1;
  window_last_ = std::min(bottom_, last_row) + 1;
  if (window_first_ <= window_last_) {
    fill_crossings();
  }
}

template <typename T>
PolygonFigure::RowTable<T> PolygonFigure::make_table() const {
  const auto rows = static_cast<std::size_t>(window_last_ - window_first_ + 1);
  RowTable<T> table{std::make_unique_for_overwrite<T[]>(rows * edges_.size()),
                    std::make_unique<int[]>(rows)};
  return table;
}

// Each edge that is not horizontal crosses the rows from its low end up to but not
// including its high end.
void PolygonFigure::fill_crossings() {
  crossings_ = make_table<double>();
  vertex_on_row_ =
      std::make_unique<bool[]>(static_cast<std::size_t>(window_last_ - window_first_ + 1));
  const std::size_t edge_count = edges_.size();
  for (const Edge& edge : edges_) {
    for (const double row : {edge.low.y, edge.high.y}) {
      if (row == std::floor(row) && in_window(static_cast<int>(row))) {
        vertex_on_row_[static_cast<std::size_t>(static_cast<int>(row) - window_first_)] = true;
      }
    }
    if (edge.low.y == edge.high.y) {
      continue;
    }
    const int first = std::max(ceil_to_int(edge.low.y), window_first_);
    const int last = std::min(ceil_to_int(edge.high.y) - 1, window_last_);
    for (int y = first; y <= last; ++y) {
      const auto index = static_cast<std::size_t>(y - window_first_);
      crossings_.cells[index * edge_count + static_cast<std::size_t>(crossings_.counts[index]++)] =
          crossing_x(edge.low, edge.high, y);
    }
  }
}

// The closed polygon's cross-section at row y is the union of the limits of its
// cross-sections just below and just above the row. Both are the same unless a vertex
// lies on the row; there the second adds tips that point down and horizontal edges
// that close the polygon from below.
void PolygonFigure::covered(int y, SpanRow& out) {
  out.clear();
  if (!in_window(y)) {
    assert(y < top_ || y > bottom_);
    return;
  }
  const auto index = static_cast<std::size_t>(y - window_first_);
  append_spans(&crossings_.cells[index * edges_.size()], crossings_.counts[index], out);
  if (vertex_on_row_[index]) {
    add_spans_from_above(y, out);
  }
  normalise(out);
}

// The crossings of row y counting each edge from its low end excluded up to its high end
// included: the limit from just above the row.
void PolygonFigure::add_spans_from_above(double y, SpanRow& out) const {
  std::vector<double> xs;
  for (const Edge& edge : edges_) {
    if (edge.low.y < y && y <= edge.high.y) {
      xs.push_back(crossing_x(edge.low, edge.high, y));
    }
  }
  append_spans(xs.data(), static_cast<int>(xs.size()), out);
}

void PolygonFigure::outline(int y, int width, const SpanRow& above, const SpanRow& here,
                            const SpanRow& below, SpanRow& out) {
  out.clear();
  if (here.empty()) {
    return;
  }
  if (width == 1) {
    for (const Span& span : here) {
      out.push_back({span.x1, span.x1});
      out.push_back({span.x2, span.x2});
      append_uncovered(span, above, out);
      append_uncovered(span, below, out);
    }
    return;
  }
  const double reach = width - 0.5;
  if (reach != near_reach_) {
    fill_near_edges(reach);
  }
  assert(in_window(y));
  const auto index = static_cast<std::size_t>(y - window_first_);
  const Span* near = &near_.cells[index * edges_.size()];
  for (int i = 0; i < near_.counts[index]; ++i) {
    for (const Span& span : here) {
      const int x1 = std::max(span.x1, near[i].x1);
      const int x2 = std::min(span.x2, near[i].x2);
      if (x1 <= x2) {
        out.push_back({x1, x2});
      }
    }
  }
}

// For each edge and row, the pixels whose centres lie within `reach` of the edge: the
// row cuts the edge's capsule (the band around the segment with round ends) in one
// interval, the union of its cuts through the straight band and the two end discs.
void PolygonFigure::fill_near_edges(double reach) {
  near_reach_ = reach;
  near_ = make_table<Span>();
  const double reach2 = reach * reach;
  const std::size_t edge_count = edges_.size();
  for (const Edge& edge : edges_) {
    const double dx = edge.high.x - edge.low.x;
    const double dy = edge.high.y - edge.low.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Per row down the edge: how far its line moves along x and along the edge; per unit
    // along the edge, how far along x.
    const double x_per_row = dy > 0 ? dx / dy : 0;
    const double along_per_row = dy > 0 ? length / dy : 0;
    const double x_per_along = dx != 0 ? length / dx : 0;
    const double half_width = reach * along_per_row;
    const int first = std::max(ceil_to_int(edge.low.y - reach), window_first_);
    const int last = std::min(floor_to_int(edge.high.y + reach), window_last_);
    for (int y = first; y <= last; ++y) {
      const double v = y - edge.low.y;
      double lo = kInfinity;
      double hi = -kInfinity;
      if (dy > 0) {
        // The row meets the edge's line at xc, t along the edge from its low end; the
        // straight band spans half_width to either side, cut where t leaves [0, length].
        const double t = v * along_per_row;
        const double xc = edge.low.x + v * x_per_row;
        double x1 = xc - half_width;
        double x2 = xc + half_width;
        if (dx > 0) {
          x1 = std::max(x1, xc - t * x_per_along);
          x2 = std::min(x2, xc + (length - t) * x_per_along);
        } else if (dx < 0) {
          x1 = std::max(x1, xc + (length - t) * x_per_along);
          x2 = std::min(x2, xc - t * x_per_along);
        } else if (t < 0 || t > length) {
          x1 = kInfinity;
        }
        if (x1 <= x2) {
          lo = x1;
          hi = x2;
        }
      } else if (v * v <= reach2) {
        lo = std::min(edge.low.x, edge.high.x);
        hi = std::max(edge.low.x, edge.high.x);
      }
      const double below_low = y - edge.low.y;
      if (below_low * below_low <= reach2) {
        const double half = std::sqrt(reach2 - below_low * below_low);
        lo = std::min(lo, edge.low.x - half);
        hi = std::max(hi, edge.low.x + half);
      }
      const double below_high = y - edge.high.y;
      if (below_high * below_high <= reach2) {
        const double half = std::sqrt(reach2 - below_high * below_high);
        lo = std::min(lo, edge.high.x - half);
        hi = std::max(hi, edge.high.x + half);
      }
      if (lo <= hi) {
        const auto index = static_cast<std::size_t>(y - window_first_);
        near_.cells[index * edge_count + static_cast<std::size_t>(near_.counts[index]++)] =
            Span{ceil_to_int(lo), floor_to_int(hi)};
      }
    }
  }
}

}  // namespace zev::render
