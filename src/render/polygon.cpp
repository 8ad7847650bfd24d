#include "render/polygon.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <utility>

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

// Crossing counts per row are tiny, so insertion sort it is.
void sort_small(std::span<double> values) {
  for (std::size_t i = 1; i < values.size(); ++i) {
    const double value = values[i];
    std::size_t j = i;
    for (; j > 0 && values[j - 1] > value; --j) {
      values[j] = values[j - 1];
    }
    values[j] = value;
  }
}

// Pairs sorted crossings into the spans of the pixel centres between them.
void append_spans(std::span<const double> crossings, SpanRow& out) {
  assert(crossings.size() % 2 == 0);
  for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
    const int x1 = ceil_to_int(crossings[i]);
    const int x2 = floor_to_int(crossings[i + 1]);
    if (x1 <= x2) {
      out.push_back({x1, x2});
    }
  }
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
    Edge edge{from.y <= to.y ? from : to, from.y <= to.y ? to : from, 0, 0, 0, 0, 0};
    edge.length = std::hypot(edge.high.x - edge.low.x, edge.high.y - edge.low.y);
    if (edge.length > 0) {
      edge.ux = (edge.high.x - edge.low.x) / edge.length;
      edge.uy = (edge.high.y - edge.low.y) / edge.length;
      edge.inv_ux = edge.ux != 0 ? 1 / edge.ux : 0;
      edge.inv_uy = edge.uy != 0 ? 1 / edge.uy : 0;
    }
    edges_.push_back(edge);
    min_y = std::min(min_y, from.y);
    max_y = std::max(max_y, from.y);
    if (from.y == std::floor(from.y)) {
      vertex_rows_.push_back(static_cast<int>(from.y));
    }
  }
  top_ = static_cast<int>(std::ceil(min_y));
  bottom_ = static_cast<int>(std::floor(max_y));
  window_first_ = std::max(top_, first_row) - 1;
  window_last_ = std::min(bottom_, last_row) + 1;
  if (window_first_ <= window_last_) {
    bucket_crossings();
  }
}

template <typename T, typename RowsOf, typename Value>
void PolygonFigure::bucket(RowsOf rows_of, Value value, std::vector<int>& start,
                           std::vector<T>& entries) {
  const int rows = window_last_ - window_first_ + 1;
  start.assign(static_cast<std::size_t>(rows) + 1, 0);
  // Count the entries per row (by differences, then a running sum), then turn the counts
  // into where each row's group starts.
  std::vector<int>& count = row_counts_;
  count.assign(static_cast<std::size_t>(rows) + 1, 0);
  for (const Edge& edge : edges_) {
    const auto [first, last] = rows_of(edge);
    const int from = std::max(first, window_first_);
    const int to = std::min(last, window_last_);
    if (from <= to) {
      ++count[static_cast<std::size_t>(from - window_first_)];
      --count[static_cast<std::size_t>(to - window_first_) + 1];
    }
  }
  int in_row = 0;
  for (std::size_t row = 0; row + 1 < start.size(); ++row) {
    in_row += count[row];
    start[row + 1] = start[row] + in_row;
  }
  entries.resize(static_cast<std::size_t>(start.back()));
  std::vector<int>& next = row_counts_;  // now the next free entry of each row
  next.assign(start.begin(), start.end() - 1);
  for (const Edge& edge : edges_) {
    const auto [first, last] = rows_of(edge);
    for (int y = std::max(first, window_first_); y <= std::min(last, window_last_); ++y) {
      entries[static_cast<std::size_t>(next[static_cast<std::size_t>(y - window_first_)]++)] =
          value(edge, y);
    }
  }
}

// Each edge that is not horizontal crosses the rows from its low end up to but not
// including its high end. An end on the row is used as it is, so that whole-numbered
// vertices stay exact.
void PolygonFigure::bucket_crossings() {
  bucket(
      [](const Edge& edge) {
        if (edge.low.y == edge.high.y) {
          return std::pair{1, 0};
        }
        return std::pair{ceil_to_int(edge.low.y), ceil_to_int(edge.high.y) - 1};
      },
      [](const Edge& edge, int y) {
        const double row = y;
        if (row == edge.low.y) {
          return edge.low.x;
        }
        return edge.low.x +
               (row - edge.low.y) * (edge.high.x - edge.low.x) / (edge.high.y - edge.low.y);
      },
      crossing_start_, crossings_);
  for (std::size_t row = 0; row + 1 < crossing_start_.size(); ++row) {
    sort_small(
        std::span(crossings_)
            .subspan(static_cast<std::size_t>(crossing_start_[row]),
                     static_cast<std::size_t>(crossing_start_[row + 1] - crossing_start_[row])));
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
  const auto row = static_cast<std::size_t>(y - window_first_);
  append_spans(
      std::span(crossings_)
          .subspan(static_cast<std::size_t>(crossing_start_[row]),
                   static_cast<std::size_t>(crossing_start_[row + 1] - crossing_start_[row])),
      out);
  if (std::find(vertex_rows_.begin(), vertex_rows_.end(), y) != vertex_rows_.end()) {
    add_crossing_spans(y, false, out);
  }
  normalise(out);
}

// The crossings of row y counting each edge from its low end excluded up to its high
// end included: the limit from just above the row.
void PolygonFigure::add_crossing_spans(double y, bool include_low_end, SpanRow& out) {
  scratch_.clear();
  for (const Edge& edge : edges_) {
    const bool crosses =
        include_low_end ? edge.low.y <= y && y < edge.high.y : edge.low.y < y && y <= edge.high.y;
    if (!crosses) {
      continue;
    }
    if (y == edge.low.y) {
      scratch_.push_back(edge.low.x);
    } else if (y == edge.high.y) {
      scratch_.push_back(edge.high.x);
    } else {
      scratch_.push_back(edge.low.x + (y - edge.low.y) * (edge.high.x - edge.low.x) /
                                          (edge.high.y - edge.low.y));
    }
  }
  sort_small(scratch_);
  append_spans(scratch_, out);
}

void PolygonFigure::outline(int y, int width, const SpanRow& above, const SpanRow& here,
                            const SpanRow& below, SpanRow& out) {
  out.clear();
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
    bucket_near_edges(reach);
  }
  if (!in_window(y)) {
    return;
  }
  const auto row = static_cast<std::size_t>(y - window_first_);
  for (int i = near_start_[row]; i < near_start_[row + 1]; ++i) {
    const Span near = near_spans_[static_cast<std::size_t>(i)];
    for (const Span& span : here) {
      const int x1 = std::max(span.x1, near.x1);
      const int x2 = std::min(span.x2, near.x2);
      if (x1 <= x2) {
        out.push_back({x1, x2});
      }
    }
  }
}

// For each edge and row, the pixels whose centres lie within `reach` of the edge: the
// row cuts the edge's capsule (the band around the segment with round ends) in one
// interval, the union of its cuts through the two end discs and the straight band.
void PolygonFigure::bucket_near_edges(double reach) {
  near_reach_ = reach;
  const double reach2 = reach * reach;
  bucket(
      [reach](const Edge& edge) {
        return std::pair{ceil_to_int(edge.low.y - reach), floor_to_int(edge.high.y + reach)};
      },
      [reach, reach2](const Edge& edge, int y) {
        const double row = y;
        const double v = row - edge.low.y;
        double lo = kInfinity;
        double hi = -kInfinity;
        if (edge.uy > 0) {
          // The row meets the edge's line at xc, t along the edge from its low end; the
          // straight band spans reach / uy to either side, cut where t leaves [0, length].
          const double t = v * edge.inv_uy;
          const double xc = edge.low.x + t * edge.ux;
          const double half_width = reach * edge.inv_uy;
          double x1 = xc - half_width;
          double x2 = xc + half_width;
          if (edge.ux > 0) {
            x1 = std::max(x1, xc - t * edge.inv_ux);
            x2 = std::min(x2, xc + (edge.length - t) * edge.inv_ux);
          } else if (edge.ux < 0) {
            x1 = std::max(x1, xc + (edge.length - t) * edge.inv_ux);
            x2 = std::min(x2, xc - t * edge.inv_ux);
          } else if (t < 0 || t > edge.length) {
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
        for (const Point& end : {edge.low, edge.high}) {
          const double dy = row - end.y;
          if (dy * dy <= reach2) {
            const double half = std::sqrt(reach2 - dy * dy);
            lo = std::min(lo, end.x - half);
            hi = std::max(hi, end.x + half);
          }
        }
        return lo <= hi ? Span{ceil_to_int(lo), floor_to_int(hi)} : Span{1, 0};
      },
      near_start_, near_spans_);
}

}  // namespace zev::render
