#pragma once
// The conformance designs: generated designs that together use every feature of the
// render core (each shape, star points 4 to 8, sizes and borders at their limits,
// stripe, shape and background pictures of odd sizes with and without alpha, with and
// without "retain aspect ratio", dirt and wear), each rendered with 1, 2 and 3 columns.
// Their digests must be the same on every processor, compiler and C library: the
// render tests pin them, and render-digests prints them so that builds for other
// targets can be compared with this one.

#include <cstdint>
#include <string>
#include <vector>

#include "render/design_settings.h"
#include "render/picture_source.h"
#include "render/raster.h"

namespace zev::conformance {

struct Design {
  std::string name;
  render::DesignSettings settings;
};

std::vector<Design> designs();

// The pictures that the designs name, generated in memory.
const render::PictureSource& pictures();

// FNV-1a (64 bits) of the width, the height and every pixel's bytes in order.
std::uint64_t digest(const render::Raster& image);

// One line per design and column count: "name/columns digest", the digest in 16 hex digits.
std::vector<std::string> digest_lines();

}  // namespace zev::conformance
