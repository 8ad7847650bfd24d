#pragma once
// The dirt layer's channel table: how the dirt texture's values are made fainter and
// darker by the dirt intensity before the layer is laid over the image.

#include "render/channel_table.h"

namespace zev::render {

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
