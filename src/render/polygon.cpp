#include "render/polygon.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace zev::render {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Narrows [u1, u2] to the u for which a * u + b lies in [lowest, highest]; false when
// nothing is left.
bool narrow(double a, double b, double lowest, double highest, double& u1, double& u2) {
  if (a == 0) {
    return b >= lowest && b <= highest;
  }
  double from = (lowest - b) / a;
  double to = (highest - b) / a;
  if (a < 0) {
    std::swap(from, to);
  }
  u1 = std::max(u1, from);
  u2 = std::min(u2, to);
  return u1 <= u2;
}

}  // namespace

PolygonFigure::PolygonFigure(std::span<const Point> vertices) {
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
  top_ = static_cast<int>(std::ceil(min_y));
  bottom_ = static_cast<int>(std::floor(max_y));
}

// The closed polygon's cross-section at row y is the union of the limits of its
// cross-sections just below and just above the row. Both are the same unless a vertex
// lies on the row; there the second adds tips that point down and horizontal edges
// that close the polygon from below.
void PolygonFigure::covered(int y, SpanRow& out) {
  out.clear();
  const double row = y;
  add_crossing_spans(row, true, out);
  const bool vertex_on_row = std::any_of(edges_.begin(), edges_.end(), [row](const Edge& edge) {
    return edge.low.y == row || edge.high.y == row;
  });
  if (vertex_on_row) {
    add_crossing_spans(row, false, out);
  }
  normalise(out);
}

// Pairs the crossings of row y with the edges, sorted by x, into covered spans. An edge
// counts from its low end up to but not including its high end, or the other way round.
void PolygonFigure::add_crossing_spans(double y, bool include_low_end, SpanRow& out) {
  crossings_.clear();
  for (const Edge& edge : edges_) {
    const bool crosses =
        include_low_end ? edge.low.y <= y && y < edge.high.y : edge.low.y < y && y <= edge.high.y;
    if (!crosses) {
      continue;
    }
    // An end on the row is used as it is, so that whole-numbered vertices stay exact.
    if (y == edge.low.y) {
      crossings_.push_back(edge.low.x);
    } else if (y == edge.high.y) {
      crossings_.push_back(edge.high.x);
    } else {
      crossings_.push_back(edge.low.x + (y - edge.low.y) * (edge.high.x - edge.low.x) /
                                            (edge.high.y - edge.low.y));
    }
  }
  assert(crossings_.size() % 2 == 0);
  std::sort(crossings_.begin(), crossings_.end());
  for (std::size_t i = 0; i + 1 < crossings_.size(); i += 2) {
    const int x1 = static_cast<int>(std::ceil(crossings_[i]));
    const int x2 = static_cast<int>(std::floor(crossings_[i + 1]));
    if (x1 <= x2) {
      out.push_back({x1, x2});
    }
  }
}

void PolygonFigure::outline(int y, int width, const SpanRow& above, const SpanRow& here,
                            const SpanRow& below, SpanRow& out) {
  out.clear();
  for (const Span& span : here) {
    out.push_back({span.x1, span.x1});
    out.push_back({span.x2, span.x2});
    append_uncovered(span, above, out);
    append_uncovered(span, below, out);
  }
  near_edges(y, width - 0.5, near_);
  for (const Span& span : here) {
    append_covered(span, near_, out);
  }
}

// For each edge, the pixels of row y whose centres lie within `reach` of the edge: the
// row cuts the edge's capsule (the band around the segment with round ends) in one
// interval, the union of its cuts through the two end discs and the straight band.
void PolygonFigure::near_edges(double y, double reach, SpanRow& out) const {
  out.clear();
  for (const Edge& edge : edges_) {
    if (y < edge.low.y - reach || y > edge.high.y + reach) {
      continue;
    }
    double lo = kInfinity;
    double hi = -kInfinity;
    for (const Point& end : {edge.low, edge.high}) {
      const double dy = y - end.y;
      if (dy * dy <= reach * reach) {
        const double half = std::sqrt(reach * reach - dy * dy);
        lo = std::min(lo, end.x - half);
        hi = std::max(hi, end.x + half);
      }
    }
    const double dx = edge.high.x - edge.low.x;
    const double dy = edge.high.y - edge.low.y;
    const double length = std::hypot(dx, dy);
    if (length > 0) {
      // With u = x - low.x: the distance along the edge is u * ux + (y - low.y) * uy and
      // the distance across it is -u * uy + (y - low.y) * ux.
      const double ux = dx / length;
      const double uy = dy / length;
      double u1 = -kInfinity;
      double u2 = kInfinity;
      if (narrow(ux, (y - edge.low.y) * uy, 0, length, u1, u2) &&
          narrow(-uy, (y - edge.low.y) * ux, -reach, reach, u1, u2)) {
        lo = std::min(lo, edge.low.x + u1);
        hi = std::max(hi, edge.low.x + u2);
      }
    }
    const double x1 = std::ceil(lo);
    const double x2 = std::floor(hi);
    if (x1 <= x2) {
      out.push_back({static_cast<int>(x1), static_cast<int>(x2)});
    }
  }
}

}  // namespace zev::render
