/*
 * Tabulates dirt_entry for every channel value at one intensity.
 */
#include "render/dirt_table.h"

#include <cassert>

namespace zev::render {

DirtTable dirt_table(int intensity) {
  assert(intensity >= 0 && intensity <= 100);
  DirtTable table{intensity, {}};
  for (int p = 0; p < 256; ++p) {
    // The cast loses nothing: the largest entry is (255 * 100 + 50) / 100 = 255.
    table.entries[static_cast<std::size_t>(p)] =
        static_cast<std::uint8_t>(dirt_entry(p, intensity));
  }
  return table;
}

}  // namespace zev::render
