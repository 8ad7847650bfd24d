#include "render/star_geometry.h"

#include <numbers>

#include "render/sine.h"

namespace zev::render {

// The evaluation order is part of the result (the vertices are fractional and edge
// pixels depend on their last bits): step = 2 pi / (2N), angle = i * step + start.
std::vector<Point> star_vertices(int cx, int cy, int radius, int points) {
  std::vector<Point> vertices;
  if (points < 1) {
    return vertices;
  }
  const double pi = std::numbers::pi;
  const double outer = radius;
  const double inner = radius / 2.0;
  const double start = -pi / 2;
  const double step = 2 * pi / (2 * points);
  const int count = 2 * points;
  vertices.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const double r = i % 2 == 0 ? outer : inner;
    const double angle = i * step + start;
    vertices.push_back({cx + r * cosine(angle), cy + r * sine(angle)});
  }
  return vertices;
}

}  // namespace zev::render
