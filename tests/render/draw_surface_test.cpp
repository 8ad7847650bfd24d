// The figure rasteriser, checked pixel by pixel against the coverage rules applied to
// each pixel centre on its own: circles cover the centres within r + 0.5 and are
// outlined by the ring w wide inside that edge; polygons cover the centres inside or on
// the boundary and are outlined, at width 1, by the covered pixels next to an uncovered
// one and, from width 2 on, by the covered centres within w - 0.5 of an edge. Painting is opaque
// and everything outside is dropped.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "render/draw_surface.h"
#include "render/shapes.h"
#include "support/fake_pictures.h"
#include "support/pixel_checks.h"

namespace zev::test {
namespace {

using render::DrawSurface;
using render::Point;
using render::Raster;
using render::Rgba;

constexpr Rgba kBackground = kWhite;
constexpr Rgba kFill = kBlue;
constexpr Rgba kOutline = kBlack;

// --- circles -----------------------------------------------------------------------

bool in_circle(int cx, int cy, int r, int x, int y) {
  if (r < 0)
    return false;
  const long long dx = x - cx, dy = y - cy, d = 2LL * r + 1;
  return 4 * dx * dx + 4 * dy * dy <= d * d;
}

struct CircleCase {
  int cx, cy, radius, width;
};

class CircleRaster : public ::testing::TestWithParam<CircleCase> {};

TEST_P(CircleRaster, CoversCentresWithinRadiusAndAHalfAndRingsTheEdge) {
  const CircleCase c = GetParam();
  Raster img(256, 256, kBackground);
  DrawSurface(img).draw_circle(c.cx, c.cy, c.radius, kFill, kOutline, c.width);
  expect_pixels(
      img,
      [&](int x, int y) {
        if (!in_circle(c.cx, c.cy, c.radius, x, y))
          return kBackground;
        if (c.width > 0 && !in_circle(c.cx, c.cy, c.radius - c.width, x, y))
          return kOutline;
        return kFill;
      },
      "circle r " + std::to_string(c.radius) + " w " + std::to_string(c.width));
}

INSTANTIATE_TEST_SUITE_P(Sizes, CircleRaster,
                         ::testing::Values(CircleCase{128, 128, 10, 0}, CircleCase{128, 128, 35, 1},
                                           CircleCase{128, 128, 35, 2},
                                           CircleCase{128, 128, 43, 10}, CircleCase{42, 128, 55, 2},
                                           CircleCase{3, 250, 20, 1}, CircleCase{128, 128, 10, 10},
                                           CircleCase{300, 128, 10, 1}));

// Hand-derived: the circle is 2r + 1 across, and its centre row has w outline pixels at
// each end.
TEST(CircleRaster, CentreRowOfSize35) {
  for (const int width : {0, 1, 2, 10}) {
    Raster img(256, 256, kBackground);
    DrawSurface(img).draw_circle(128, 128, 35, kFill, kOutline, width);
    for (int x = 90; x <= 166; ++x) {
      Rgba expected = kBackground;
      if (x >= 93 && x <= 163)
        expected = (x < 93 + width || x > 163 - width) ? kOutline : kFill;
      EXPECT_EQ(img.at(x, 128), expected) << "width " << width << " at x " << x;
      EXPECT_EQ(img.at(128, x), expected) << "width " << width << " at y " << x;
    }
  }
}

// --- polygons ----------------------------------------------------------------------

bool on_segment(double px, double py, Point a, Point b) {
  const double cross = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
  return cross == 0 && px >= std::min(a.x, b.x) && px <= std::max(a.x, b.x) &&
         py >= std::min(a.y, b.y) && py <= std::max(a.y, b.y);
}

// Inside or on the boundary: a ray to the right crosses the boundary an odd number of
// times, or the point lies on an edge.
bool in_polygon(const std::vector<Point>& v, int x, int y) {
  bool inside = false;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Point a = v[i];
    const Point b = v[(i + 1) % v.size()];
    if (on_segment(x, y, a, b))
      return true;
    if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x)) {
      inside = !inside;
    }
  }
  return inside;
}

double segment_distance(double px, double py, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double t = std::clamp(((px - a.x) * dx + (py - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

Rgba polygon_pixel(const std::vector<Point>& v, int width, int x, int y) {
  if (!in_polygon(v, x, y))
    return kBackground;
  if (width == 0)
    return kFill;
  const bool at_side = !in_polygon(v, x - 1, y) || !in_polygon(v, x + 1, y) ||
                       !in_polygon(v, x, y - 1) || !in_polygon(v, x, y + 1);
  double nearest = 1e9;
  for (std::size_t i = 0; i < v.size(); ++i) {
    nearest = std::min(nearest, segment_distance(x, y, v[i], v[(i + 1) % v.size()]));
  }
  return (width == 1 ? at_side : nearest <= width - 0.5) ? kOutline : kFill;
}

struct PolygonCase {
  std::string name;
  std::vector<Point> vertices;
  int width;
};

std::vector<PolygonCase> polygon_cases() {
  std::vector<PolygonCase> cases;
  for (const int width : {0, 1, 2, 10}) {
    cases.push_back({"diamond", {{128, 93}, {163, 128}, {128, 163}, {93, 128}}, width});
    cases.push_back({"square", {{93, 93}, {163, 93}, {163, 163}, {93, 163}}, width});
    for (int points = 4; points <= 8; ++points) {
      for (const int size : {10, 35, 43, 55}) {
        const int cx = size == 55 ? 42 : 128;  // the largest also cut at the left edge
        cases.push_back(
            {std::to_string(points) + "-star s" + std::to_string(size) + " x" + std::to_string(cx),
             render::star_vertices(cx, 128, size, points), width});
      }
    }
  }
  cases.push_back({"triangle with a horizontal top and a fractional tip",
                   {{10.5, 20}, {60.25, 20}, {30.75, 70.5}},
                   1});
  cases.push_back({"notched shape cut by the bottom edge",
                   {{100, 200}, {140, 240}, {120, 240}, {160, 300}, {80, 300}},
                   3});
  return cases;
}

void PrintTo(const PolygonCase& c, std::ostream* out) {
  *out << c.name << " w " << c.width;
}

class PolygonRaster : public ::testing::TestWithParam<PolygonCase> {};

TEST_P(PolygonRaster, MatchesTheCoverageAndOutlineRules) {
  const PolygonCase& c = GetParam();
  Raster img(256, 256, kBackground);
  DrawSurface(img).draw_polygon(c.vertices, kFill, kOutline, c.width);
  double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
  for (const Point& p : c.vertices) {
    left = std::min(left, p.x), right = std::max(right, p.x);
    top = std::min(top, p.y), bottom = std::max(bottom, p.y);
  }
  expect_pixels(
      img,
      [&](int x, int y) {
        if (x < left || x > right || y < top || y > bottom)
          return kBackground;
        return polygon_pixel(c.vertices, c.width, x, y);
      },
      c.name + " w " + std::to_string(c.width));
}

INSTANTIATE_TEST_SUITE_P(Figures, PolygonRaster, ::testing::ValuesIn(polygon_cases()));

// Hand-derived for the diamond of size 35 at (128, 128): a pixel lies 35 - |dx| - |dy|
// diagonal steps (of 1/sqrt(2) each) inside the edge, so the outline is the pixels with
// 35 - |dx| - |dy| <= floor((w - 0.5) * sqrt(2)): 0, 2 and 13 for widths 1, 2 and 10.
TEST(PolygonRaster, DiamondOutlineDepth) {
  const struct {
    int width;
    int depth;
  } cases[] = {{1, 0}, {2, 2}, {10, 13}};
  for (const auto& c : cases) {
    Raster img(256, 256, kBackground);
    const Point diamond[] = {{128, 93}, {163, 128}, {128, 163}, {93, 128}};
    DrawSurface(img).draw_polygon(diamond, kFill, kOutline, c.width);
    expect_pixels(
        img,
        [&](int x, int y) {
          const int inside = 35 - std::abs(x - 128) - std::abs(y - 128);
          if (inside < 0)
            return kBackground;
          return inside <= c.depth ? kOutline : kFill;
        },
        "diamond w " + std::to_string(c.width));
  }
}

// An outline has no gaps: no fill pixel touches the outside side by side, at width 1
// by construction and from width 2 on because the band reaches 1.5 pixels inward.
TEST(PolygonRaster, OutlineSealsTheFill) {
  for (const int width : {1, 2, 10}) {
    for (int points = 4; points <= 8; ++points) {
      for (const int size : {10, 23, 35, 43, 55}) {
        Raster img(256, 256, kBackground);
        DrawSurface(img).draw_polygon(render::star_vertices(128, 128, size, points), kFill,
                                      kOutline, width);
        for (int y = 1; y < 255; ++y) {
          for (int x = 1; x < 255; ++x) {
            if (img.at(x, y) != kFill)
              continue;
            const bool touches = img.at(x - 1, y) == kBackground ||
                                 img.at(x + 1, y) == kBackground ||
                                 img.at(x, y - 1) == kBackground || img.at(x, y + 1) == kBackground;
            ASSERT_FALSE(touches) << points << "-point star size " << size << " width " << width
                                  << " at (" << x << ", " << y << ")";
          }
        }
      }
    }
  }
}

// --- painting ----------------------------------------------------------------------

// Every covered pixel takes the colour in all four channels, whatever lay below:
// transparent pixels become opaque, and a colour's own alpha is written as it is.
TEST(Painting, ReplacesAllFourChannels) {
  Raster img(256, 256, Rgba{9, 9, 9, 0});
  DrawSurface draw(img);
  draw.draw_circle(40, 40, 10, kRed, kBlack, 0);
  draw.fill_rect(100, 100, 110, 110, Rgba{10, 20, 30, 40});
  const Point triangle[] = {{150, 150}, {200, 150}, {150, 200}};
  draw.draw_polygon(triangle, kGreen, Rgba{1, 2, 3, 128}, 1);
  EXPECT_EQ(img.at(40, 40), kRed);
  EXPECT_EQ(img.at(105, 105), (Rgba{10, 20, 30, 40}));
  EXPECT_EQ(img.at(160, 160), kGreen);
  EXPECT_EQ(img.at(150, 150), (Rgba{1, 2, 3, 128}));
  EXPECT_EQ(img.at(0, 0), (Rgba{9, 9, 9, 0}));
}

// Figures wholly or partly outside the raster paint only what lies inside it.
TEST(Painting, DropsWhatFallsOutside) {
  Raster img(256, 256, kBackground);
  DrawSurface draw(img);
  draw.draw_circle(-20, 128, 10, kFill, kOutline, 2);
  draw.draw_circle(128, 400, 30, kFill, kOutline, 2);
  const Point far_away[] = {{-100, -100}, {-50, -100}, {-50, -50}};
  draw.draw_polygon(far_away, kFill, kOutline, 3);
  EXPECT_EQ(img, Raster(256, 256, kBackground));

  draw.fill_span(5, -10, 3, kRed);
  draw.fill_span(-1, 0, 10, kRed);
  draw.fill_rect(250, 250, 300, 300, kGreen);
  for (int x = 0; x < 256; ++x) {
    EXPECT_EQ(img.at(x, 5), x <= 3 ? kRed : kBackground) << "x " << x;
  }
  EXPECT_EQ(img.at(255, 255), kGreen);
  EXPECT_EQ(img.at(249, 255), kBackground);
}

}  // namespace
}  // namespace zev::test
