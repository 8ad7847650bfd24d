#pragma once
// Colour strings: "#" followed by six hexadecimal digits for red, green and blue,
// in either letter case. A colour string always paints at alpha 255.

#include <optional>
#include <string_view>

#include "render/raster.h"

namespace zev::render {

std::optional<Rgba> parse_colour(std::string_view text);

// For colours that come from the design: throws zev::Error on a malformed string.
Rgba colour_from_setting(std::string_view text);

}  // namespace zev::render
