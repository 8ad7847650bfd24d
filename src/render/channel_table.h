#pragma once
// A 256-entry table that maps 8-bit channel values, and the dirt layer's table.

#include <array>
#include <cstdint>

namespace zev::render {

using ChannelTable = std::array<std::uint8_t, 256>;

// The dirt table for an intensity I from 0 to 100: k = I / 100 is computed first, as a
// fraction; the entry for p is p x k rounded to the nearest whole number (halves away
// from zero). Applied to colour and alpha alike, it makes the dirt both fainter and darker.
ChannelTable dirt_table(int intensity);

}  // namespace zev::render
