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

// The points within `reach` of the segment from low to high (low.y <= high.y): a band
// with round ends, the capsule. A row cuts it in one interval, the union of its cuts
// through the straight band and the two end discs.
class EdgeBand {
 public:
  EdgeBand(const Point& low, const Point& high, double reach)
      : low_(low), high_(high), reach_(reach), reach2_(reach * reach) {
    const double dx = high.x - low.x;
    const double dy = high.y - low.y;
    length_ = std::sqrt(dx * dx + dy * dy);
    dx_ = dx;
    dy_ = dy;
    x_per_row_ = dy > 0 ? dx / dy : 0;
    along_per_row_ = dy > 0 ? length_ / dy : 0;
    x_per_along_ = dx != 0 ? length_ / dx : 0;
  }

  // The pixels of row y whose centres lie in the band; false when there are none.
  bool row_span(int y, Span& span) const {
    double lo = kInfinity;
    double hi = -kInfinity;
    straight_part(y, lo, hi);
    end_disc(low_, y, lo, hi);
    end_disc(high_, y, lo, hi);
    if (lo > hi) {
      return false;
    }
    span = {ceil_to_int(lo), floor_to_int(hi)};
    return span.x1 <= span.x2;
  }

 private:
  // The row meets the edge's line at xc, t along the edge from its low end; the straight
  // band spans reach * length / dy to either side, cut where t leaves [0, length].
  void straight_part(double y, double& lo, double& hi) const {
    const double v = y - low_.y;
    if (dy_ == 0) {
      if (v * v <= reach2_) {
        lo = std::min(low_.x, high_.x);
        hi = std::max(low_.x, high_.x);
      }
      return;
    }
    const double t = v * along_per_row_;
    const double xc = low_.x + v * x_per_row_;
    const double half_width = reach_ * along_per_row_;
    double x1 = xc - half_width;
    double x2 = xc + half_width;
    if (dx_ > 0) {
      x1 = std::max(x1, xc - t * x_per_along_);
      x2 = std::min(x2, xc + (length_ - t) * x_per_along_);
    } else if (dx_ < 0) {
      x1 = std::max(x1, xc + (length_ - t) * x_per_along_);
      x2 = std::min(x2, xc - t * x_per_along_);
    } else if (t < 0 || t > length_) {
      return;
    }
    if (x1 <= x2) {
      lo = x1;
      hi = x2;
    }
  }

  void end_disc(const Point& end, double y, double& lo, double& hi) const {
    const double dy = y - end.y;
    if (dy * dy <= reach2_) {
      const double half = std::sqrt(reach2_ - dy * dy);
      lo = std::min(lo, end.x - half);
      hi = std::max(hi, end.x + half);
    }
  }

  Point low_;
  Point high_;
  double reach_;
  double reach2_;
  double dx_ = 0;
  double dy_ = 0;
  double length_ = 0;
  double x_per_row_ = 0;      // how far the edge's line moves along x per row
  double along_per_row_ = 0;  // how far along the edge per row
  double x_per_along_ = 0;    // how far along x per unit along the edge
};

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

// For each edge and row, the pixels whose centres lie within `reach` of the edge.
void PolygonFigure::fill_near_edges(double reach) {
  near_reach_ = reach;
  near_ = make_table<Span>();
  const std::size_t edge_count = edges_.size();
  for (const Edge& edge : edges_) {
    const EdgeBand band(edge.low, edge.high, reach);
    const int first = std::max(ceil_to_int(edge.low.y - reach), window_first_);
    const int last = std::min(floor_to_int(edge.high.y + reach), window_last_);
    for (int y = first; y <= last; ++y) {
      Span span{};
      if (band.row_span(y, span)) {
        const auto index = static_cast<std::size_t>(y - window_first_);
        near_.cells[index * edge_count + static_cast<std::size_t>(near_.counts[index]++)] = span;
      }
    }
  }
}

}  // namespace zev::render
