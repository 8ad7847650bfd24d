/*
 * Turns colour text into opaque pixel values; the throwing function wraps the optional-returning
 * one, so both accept the same strings.
 */
#include "render/colour.h"

#include <string>

#include "base/error.h"
#include "base/in_quotes.h"

namespace zev::render {
namespace {

// Gives -1 for any other character, so callers must test the sign before using the value.
int hex_digit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<Rgba> parse_colour(std::string_view text) {
  // Testing the length first keeps text[0] and the indices up to 6 below in range.
  if (text.size() != 7 || text[0] != '#') {
    return std::nullopt;
  }
  std::uint8_t channels[3];
  for (int i = 0; i < 3; ++i) {
    const int high = hex_digit(text[1 + 2 * i]);
    const int low = hex_digit(text[2 + 2 * i]);
    if (high < 0 || low < 0) {
      return std::nullopt;
    }
    // At most 15 * 16 + 15 = 255, so the cast loses nothing; "8F" gives 8 * 16 + 15 = 143.
    channels[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return Rgba{channels[0], channels[1], channels[2], 255};
}

Rgba colour_from_setting(std::string_view text) {
  if (auto colour = parse_colour(text)) {
    return *colour;
  }
  throw Error("invalid colour " + in_quotes(text) + ": expected # and six hexadecimal digits");
}

}  // namespace zev::render
