#pragma once
// A 256-entry table that maps 8-bit channel values, and the dirt layer's table.

#include <array>
#include <cstdint>

namespace zev::render {

using ChannelTable = std::array<std::uint8_t, 256>;

// The dirt table's entry for p at an intensity I from 0 to 100: p x k rounded to the
// nearest whole number, k = I / 100. In whole numbers that is (p x I + 50) / 100, which
// is the nearest one wherever p x I / 100 is not exactly half-way (those go upward).
constexpr int dirt_entry(int p, int intensity) {
  return (p * intensity + 50) / 100;
}

// The dirt table with the intensity it was made for, so that the table can also be
// applied by formula, several channel values at a time. Applied to colour and alpha
// alike, it makes the dirt both fainter and darker.
struct DirtTable {
  int intensity = 0;
  ChannelTable entries{};
};

DirtTable dirt_table(int intensity);

}  // namespace zev::render
