#include "render/polygon.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace zev::render {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr int kNoRow = std::numeric_limits<int>::max();

// floor and ceil for finite values well inside the int range, without a library call.
int floor_to_int(double x) {
  const int truncated = static_cast<int>(x);
  return truncated - (x < truncated ? 1 : 0);
}
int ceil_to_int(double x) {
  const int truncated = static_cast<int>(x);
  return truncated + (x > truncated ? 1 : 0);
}

}  // namespace

PolygonFigure::PolygonFigure(std::span<const Point> vertices) {
  if (vertices.empty()) {
    return;
  }
  edges_.reserve(vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const Point& from = vertices[i];
    const Point& to = vertices[(i + 1) % vertices.size()];
    Edge edge{from.y <= to.y ? from : to, from.y <= to.y ? to : from, 0, 0, 0, 0, 0, 0};
    const double dx = edge.high.x - edge.low.x;
    const double dy = edge.high.y - edge.low.y;
    edge.length = std::sqrt(dx * dx + dy * dy);
    if (dy != 0) {
      edge.slope = dx / dy;
    }
    if (edge.length > 0) {
      edge.ux = dx / edge.length;
      edge.uy = dy / edge.length;
      edge.inv_ux = edge.ux != 0 ? 1 / edge.ux : 0;
      edge.inv_uy = edge.uy != 0 ? 1 / edge.uy : 0;
    }
    edges_.push_back(edge);
  }
  std::sort(edges_.begin(), edges_.end(),
            [](const Edge& a, const Edge& b) { return a.low.y < b.low.y; });
  const auto lowest =
      std::max_element(edges_.begin(), edges_.end(),
                       [](const Edge& a, const Edge& b) { return a.high.y < b.high.y; });
  top_ = ceil_to_int(edges_.front().low.y);
  bottom_ = floor_to_int(lowest->high.y);
  crossings_.resize(edges_.size());
  crossing_sweep_ = Sweep{0, kNoRow, 0, 0, std::vector<std::size_t>(edges_.size())};
}

void PolygonFigure::advance(Sweep& sweep, int y) const {
  if (y < sweep.row) {
    sweep.next = 0;
    sweep.count = 0;
  }
  sweep.row = y;
  const double row = y;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < sweep.count; ++i) {
    if (edges_[sweep.active[i]].high.y + sweep.margin >= row) {
      sweep.active[kept++] = sweep.active[i];
    }
  }
  while (sweep.next < edges_.size() && edges_[sweep.next].low.y - sweep.margin <= row) {
    if (edges_[sweep.next].high.y + sweep.margin >= row) {
      sweep.active[kept++] = sweep.next;
    }
    ++sweep.next;
  }
  sweep.count = kept;
}

// The closed polygon's cross-section at row y is the union of the limits of its
// cross-sections just below and just above the row. Both are the same unless a vertex
// lies on the row; there the second adds tips that point down and horizontal edges
// that close the polygon from below.
void PolygonFigure::covered(int y, SpanRow& out) {
  out.clear();
  advance(crossing_sweep_, y);
  const double row = y;
  add_crossing_spans(row, true, out);
  for (std::size_t i = 0; i < crossing_sweep_.count; ++i) {
    const Edge& edge = edges_[crossing_sweep_.active[i]];
    if (edge.low.y == row || edge.high.y == row) {
      add_crossing_spans(row, false, out);
      break;
    }
  }
  normalise(out);
}

// Pairs the crossings of row y with the edges, sorted by x, into covered spans. An edge
// counts from its low end up to but not including its high end, or the other way round.
// An end on the row is used as it is, so that whole-numbered vertices stay exact.
void PolygonFigure::add_crossing_spans(double y, bool include_low_end, SpanRow& out) {
  double* const xs = crossings_.data();
  std::size_t count = 0;
  for (std::size_t i = 0; i < crossing_sweep_.count; ++i) {
    const Edge& edge = edges_[crossing_sweep_.active[i]];
    const bool crosses =
        include_low_end ? edge.low.y <= y && y < edge.high.y : edge.low.y < y && y <= edge.high.y;
    if (crosses) {
      xs[count++] = y == edge.low.y    ? edge.low.x
                    : y == edge.high.y ? edge.high.x
                                       : edge.low.x + (y - edge.low.y) * edge.slope;
    }
  }
  assert(count % 2 == 0);
  // A row crosses a handful of edges: insertion sort.
  for (std::size_t i = 1; i < count; ++i) {
    const double x = xs[i];
    std::size_t j = i;
    for (; j > 0 && xs[j - 1] > x; --j) {
      xs[j] = xs[j - 1];
    }
    xs[j] = x;
  }
  for (std::size_t i = 0; i + 1 < count; i += 2) {
    const int x1 = ceil_to_int(xs[i]);
    const int x2 = floor_to_int(xs[i + 1]);
    if (x1 <= x2) {
      out.push_back({x1, x2});
    }
  }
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
  if (reach != near_sweep_.margin || near_sweep_.active.empty()) {
    near_sweep_ = Sweep{reach, kNoRow, 0, 0, std::vector<std::size_t>(edges_.size())};
  }
  advance(near_sweep_, y);
  const double row = y;
  for (std::size_t i = 0; i < near_sweep_.count; ++i) {
    const Span near = near_edge(edges_[near_sweep_.active[i]], row, reach);
    for (const Span& span : here) {
      const int x1 = std::max(span.x1, near.x1);
      const int x2 = std::min(span.x2, near.x2);
      if (x1 <= x2) {
        out.push_back({x1, x2});
      }
    }
  }
}

// The row cuts the edge's capsule (the band around the segment with round ends) in one
// interval: the union of its cuts through the straight band and the two end discs.
Span PolygonFigure::near_edge(const Edge& edge, double y, double reach) {
  const double reach2 = reach * reach;
  double lo = kInfinity;
  double hi = -kInfinity;
  if (edge.uy > 0) {
    // The row meets the edge's line at xc, t along the edge from its low end; the
    // straight band spans reach / uy to either side, cut where t leaves [0, length].
    const double t = (y - edge.low.y) * edge.inv_uy;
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
  } else if ((y - edge.low.y) * (y - edge.low.y) <= reach2) {
    lo = std::min(edge.low.x, edge.high.x);
    hi = std::max(edge.low.x, edge.high.x);
  }
  const auto add_end_disc = [&](const Point& end) {
    const double dy = y - end.y;
    if (dy * dy <= reach2) {
      const double half = std::sqrt(reach2 - dy * dy);
      lo = std::min(lo, end.x - half);
      hi = std::max(hi, end.x + half);
    }
  };
  add_end_disc(edge.low);
  add_end_disc(edge.high);
  return lo <= hi ? Span{ceil_to_int(lo), floor_to_int(hi)} : Span{1, 0};
}

}  // namespace zev::render
