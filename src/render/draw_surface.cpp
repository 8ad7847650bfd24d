#include "render/draw_surface.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "render/circle.h"
#include "render/spans.h"

namespace zev::render {

namespace {

// Fills `count` pixels, four per store: figures fill thousands of pixels per shape, many
// of them in short pieces of outline.
void fill_pixels(Rgba* pixel, int count, Rgba colour) {
  Rgba* const end = pixel + count;
  const Rgba four[4] = {colour, colour, colour, colour};
  for (; end - pixel >= 4; pixel += 4) {
    std::memcpy(pixel, four, sizeof four);
  }
  if (end - pixel >= 2) {
    std::memcpy(pixel, four, 2 * sizeof colour);
    pixel += 2;
  }
  if (pixel < end) {
    *pixel = colour;
  }
}

// Fills x1 to x2 of one row of the raster, cut to its width.
void fill_cut(std::span<Rgba> row, int x1, int x2, Rgba colour) {
  x1 = std::max(x1, 0);
  x2 = std::min(x2, static_cast<int>(row.size()) - 1);
  if (x1 <= x2) {
    fill_pixels(row.data() + x1, x2 - x1 + 1, colour);
  }
}

void fill_spans(std::span<Rgba> row, const SpanRow& spans, Rgba colour) {
  for (const Span& span : spans) {
    fill_cut(row, span.x1, span.x2, colour);
  }
}

}  // namespace

void DrawSurface::fill_span(int y, int x1, int x2, Rgba colour) {
  if (y < 0 || y >= target_.height()) {
    return;
  }
  fill_cut(target_.row(y), x1, x2, colour);
}

void DrawSurface::fill_rect(int x1, int y1, int x2, int y2, Rgba colour) {
  const int top = std::max(y1, 0);
  const int bottom = std::min(y2, target_.height() - 1);
  for (int y = top; y <= bottom; ++y) {
    fill_span(y, x1, x2, colour);
  }
}

void DrawSurface::draw_circle(int cx, int cy, int radius, Rgba fill, Rgba outline,
                              int outline_width) {
  CircleFigure circle(cx, cy, radius);
  draw_figure(circle, fill, outline, outline_width);
}

void DrawSurface::draw_polygon(std::span<const Point> vertices, Rgba fill, Rgba outline,
                               int outline_width) {
  PolygonFigure polygon(vertices, 0, target_.height() - 1);
  draw_figure(polygon, fill, outline, outline_width);
}

// The one figure rasteriser. A figure tells, row by row, which pixels it covers and
// which of those belong to its outline (given the coverage of the rows above and
// below). Each row inside the raster gets its fill and then its outline; rows do not
// affect one another, so this equals filling the whole figure before outlining it.
template <typename Figure>
void DrawSurface::draw_figure(Figure& figure, Rgba fill, Rgba outline, int outline_width) {
  const int first = std::max(figure.top(), 0);
  const int last = std::min(figure.bottom(), target_.height() - 1);
  if (first > last) {
    return;
  }
  SpanRow above;
  SpanRow here;
  SpanRow below;
  SpanRow edge;
  figure.covered(first - 1, above);
  figure.covered(first, here);
  for (int y = first; y <= last; ++y) {
    figure.covered(y + 1, below);
    fill_spans(target_.row(y), here, fill);
    if (outline_width > 0) {
      figure.outline(y, outline_width, above, here, below, edge);
      fill_spans(target_.row(y), edge, outline);
    }
    std::swap(above, here);
    std::swap(here, below);
  }
}

}  // namespace zev::render
