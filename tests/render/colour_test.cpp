// Colour strings: "#" and six hexadecimal digits in either letter case, always at alpha
// 255; anything else is refused, and a refused design colour fails naming the string.

#include "render/colour.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace zev::render {
namespace {

// Checks the two ways into colour parsing side by side: parse_colour answers with an optional,
// while colour_from_setting returns the colour itself or throws Error. Both get the same strings,
// so they must agree on what is accepted.
TEST(Colour, ParsesSixHexDigitsInEitherCase) {
  const struct {
    std::string_view text;
    Rgba colour;
  } cases[] = {{"#000000", {0, 0, 0, 255}},       {"#FFFFFF", {255, 255, 255, 255}},
               {"#ffffff", {255, 255, 255, 255}}, {"#0A1b2C", {10, 27, 44, 255}},
               {"#9f8E7d", {159, 142, 125, 255}}, {"#FF0000", {255, 0, 0, 255}}};
  for (const auto& c : cases) {
    EXPECT_EQ(parse_colour(c.text), std::optional<Rgba>(c.colour)) << c.text;
    EXPECT_EQ(colour_from_setting(c.text), c.colour) << c.text;
  }
}

TEST(Colour, RefusesEveryOtherString) {
  std::string with_nul = "#000000";
  // The string keeps its seven characters, so its length cannot be the reason for refusal.
  with_nul[3] = '\0';
  // "# 00000", "#-10000" and "#0x0000" also have the right length, but a lenient number parser
  // could take their space, sign or prefix.
  const std::string_view refused[] = {"",        "#",         "000000",  "#00000",  "#0000000",
                                      "#00000g", "#g00000",   "# 00000", "#-10000", "#0x0000",
                                      "red",     "#FFFFFF\n", with_nul};
  for (const std::string_view text : refused) {
    EXPECT_EQ(parse_colour(text), std::nullopt) << "\"" << text << "\"";
    try {
      colour_from_setting(text);
      // Reached only when nothing was thrown.
      ADD_FAILURE() << "accepted \"" << text << "\"";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("invalid colour \""), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace zev::render
