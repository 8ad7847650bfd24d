/*
 * Builds a table that scales channel values by a percentage.
 */
#include "render/channel_table.h"

#include <cassert>
#include <cmath>

namespace zev::render {

ChannelTable dirt_table(int intensity) {
  assert(intensity >= 0 && intensity <= 100);
  const double k = intensity / 100.0;
  ChannelTable table{};
  for (int p = 0; p < 256; ++p) {
    // Halves round up: at intensity 50, 255 gives 127.5, stored as 128.
    table[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(std::lround(p * k));
  }
  return table;
}

}  // namespace zev::render
