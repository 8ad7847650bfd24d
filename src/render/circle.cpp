#include "render/circle.h"

#include <cmath>

namespace zev::render {
namespace {

// The largest d with d * d <= n, for n >= 0.
long long integer_sqrt(long long n) {
  auto root = static_cast<long long>(std::sqrt(static_cast<double>(n)));
  while (root * root > n) {
    --root;
  }
  while ((root + 1) * (root + 1) <= n) {
    ++root;
  }
  return root;
}

// The covered span of row y of the circle of `radius` around (cx, cy), if any.
bool circle_row(int cx, int cy, int radius, int y, Span& span) {
  if (radius < 0) {
    return false;
  }
  const long long dy = y - cy;
  const long long diameter = 2LL * radius + 1;
  const long long room = diameter * diameter - 4 * dy * dy;  // (2dx)^2 may reach this
  if (room < 0) {
    return false;
  }
  const int dx = static_cast<int>(integer_sqrt(room / 4));
  span = {cx - dx, cx + dx};
  return true;
}

}  // namespace

void CircleFigure::covered(int y, SpanRow& out) const {
  out.clear();
  Span span{};
  if (circle_row(cx_, cy_, radius_, y, span)) {
    out.push_back(span);
  }
}

void CircleFigure::outline(int y, int width, const SpanRow&, const SpanRow& here, const SpanRow&,
                           SpanRow& out) const {
  out.clear();
  Span inner{};
  const bool has_inner = circle_row(cx_, cy_, radius_ - width, y, inner);
  for (const Span& span : here) {
    if (!has_inner) {
      out.push_back(span);
      continue;
    }
    if (span.x1 < inner.x1) {
      out.push_back({span.x1, inner.x1 - 1});
    }
    if (inner.x2 < span.x2) {
      out.push_back({inner.x2 + 1, span.x2});
    }
  }
}

}  // namespace zev::render
