#pragma once
// The vertices of a star with `points` points around (cx, cy): 2 * points vertices
// that alternate between the outer radius and half of it (as a fraction, 17.5 for 35),
// starting with the tip straight above the centre and running clockwise on the
// screen (y grows downward). They are not rounded: the polygon rasteriser takes them
// as they are.

#include <vector>

#include "render/polygon.h"

namespace zev::render {

std::vector<Point> star_vertices(int cx, int cy, int radius, int points);

}  // namespace zev::render
