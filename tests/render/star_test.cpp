// Star geometry: 2N fractional vertices alternating between the outer radius and half
// of it, from the tip straight above the centre, clockwise on the screen.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "render/shapes.h"

namespace zev::render {
namespace {

TEST(StarVertices, FourPointsAtSize35) {
  const Point expected[] = {{128, 93},  {140.374, 115.626}, {163, 128}, {140.374, 140.374},
                            {128, 163}, {115.626, 140.374}, {93, 128},  {115.626, 115.626}};
  const std::vector<Point> vertices = star_vertices(128, 128, 35, 4);
  ASSERT_EQ(vertices.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_NEAR(vertices[i].x, expected[i].x, 5e-4) << "vertex " << i;
    EXPECT_NEAR(vertices[i].y, expected[i].y, 5e-4) << "vertex " << i;
  }
}

// Tips lie at the radius and notches at half of it (5 for size 10, 27.5 for size 55);
// the top tip is exact; with even N a tip lies straight below, with odd N a notch.
struct StarCase {
  int cx;
  int radius;
  int points;
};

class StarShape : public ::testing::TestWithParam<StarCase> {};

TEST_P(StarShape, TipsNotchesAndTurningOrder) {
  const StarCase c = GetParam();
  const int cy = 128;
  const std::vector<Point> v = star_vertices(c.cx, cy, c.radius, c.points);
  ASSERT_EQ(v.size(), static_cast<std::size_t>(2 * c.points));

  EXPECT_EQ(v[0].x, c.cx);
  EXPECT_EQ(v[0].y, cy - c.radius);
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double expected = i % 2 == 0 ? c.radius : c.radius / 2.0;
    EXPECT_NEAR(std::hypot(v[i].x - c.cx, v[i].y - cy), expected, 1e-9) << "vertex " << i;
  }
  const Point below = v[static_cast<std::size_t>(c.points)];
  EXPECT_NEAR(below.x, c.cx, 1e-9);
  EXPECT_NEAR(below.y, c.points % 2 == 0 ? cy + c.radius : cy + c.radius / 2.0, 1e-9);

  // Clockwise on the screen (y down): every turn from one vertex to the next around the
  // centre is a positive angle of pi / N.
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Point& a = v[i];
    const Point& b = v[(i + 1) % v.size()];
    const double turn = std::atan2((a.x - c.cx) * (b.y - cy) - (a.y - cy) * (b.x - c.cx),
                                   (a.x - c.cx) * (b.x - c.cx) + (a.y - cy) * (b.y - cy));
    EXPECT_NEAR(turn, std::numbers::pi / c.points, 1e-9) << "from vertex " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Points, StarShape,
                         ::testing::Values(StarCase{128, 35, 4}, StarCase{128, 35, 5},
                                           StarCase{128, 35, 6}, StarCase{128, 35, 7},
                                           StarCase{128, 35, 8}, StarCase{42, 10, 5},
                                           StarCase{42, 10, 8}, StarCase{214, 43, 7},
                                           StarCase{42, 55, 6}));

TEST(StarVertices, NoPointsNoVertices) {
  EXPECT_TRUE(star_vertices(128, 128, 35, 0).empty());
}

}  // namespace
}  // namespace zev::render
