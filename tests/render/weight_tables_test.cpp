// The kept weight tables: a table is handed out again while kept, the kept ones stay
// within their byte limit, and scaling through them gives the bytes of fresh tables.

#include "render/weight_tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "render/resample.h"

namespace zev::render {
namespace {

using lanczos::Axis;
using lanczos::pass_axis;

Raster noise(int width, int height, bool opaque, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> value(0, 255);
  Raster out(width, height);
  for (Rgba& p : out.pixels()) {
    const auto next = [&] { return static_cast<std::uint8_t>(value(random)); };
    p = Rgba{next(), next(), next(), opaque ? std::uint8_t{255} : next()};
  }
  return out;
}

// A table is made once per pass and rows, and handed out again as it is, not copied or
// laid out anew; other rows of the same axis are another table.
TEST(WeightTables, HandsOutTheTableItKept) {
  WeightTables tables;
  const lanczos::PassAxis across = pass_axis(Axis{512, 40}, 255);
  const lanczos::PassAxis down = pass_axis(Axis{512, 260}, 255);
  const auto horizontal = tables.horizontal(across);
  const auto band = tables.vertical(down, 2, 256);
  const std::size_t held = tables.held_bytes();
  EXPECT_GT(held, 0u);
  EXPECT_EQ(tables.horizontal(across), horizontal);
  EXPECT_EQ(tables.vertical(down, 2, 256), band);
  EXPECT_EQ(tables.held_bytes(), held);

  const auto other_band = tables.vertical(down, 3, 256);
  EXPECT_NE(other_band, band);
  EXPECT_EQ(other_band->table.first[0], band->table.first[1]);
  EXPECT_GT(tables.held_bytes(), held);
}

// Under any limit, also one too small for a single table, the kept tables stay within it
// and every picture scales to the bytes of weight tables made for it alone, while sizes
// come and go and come back.
TEST(WeightTables, StaysWithinItsLimitAndScalesAsAFreshOne) {
  struct Size {
    int src_w, src_h, width, height;
  };
  const Size sizes[] = {{512, 512, 40, 260}, {300, 200, 256, 256}, {512, 512, 40, 260},
                        {90, 700, 86, 260},  {300, 200, 256, 256}, {64, 48, 7, 5}};
  for (const std::size_t limit :
       {std::size_t{0}, std::size_t{40000}, WeightTables::kDefaultLimit}) {
    WeightTables tables(limit);
    for (const bool opaque : {true, false}) {
      for (const Size& s : sizes) {
        const Raster src = noise(s.src_w, s.src_h, opaque, 5);
        const Opacity opacity = opaque ? Opacity::opaque : Opacity::unknown;
        const RowWindow rows{1, s.height - 2};
        WeightTables fresh;
        EXPECT_EQ(scale_lanczos_rows(src, s.width, s.height, rows, opacity, tables),
                  scale_lanczos_rows(src, s.width, s.height, rows, opacity, fresh))
            << s.src_w << " x " << s.src_h << " to " << s.width << " x " << s.height << ", limit "
            << limit;
        EXPECT_LE(tables.held_bytes(), limit);
      }
    }
  }
}

}  // namespace
}  // namespace zev::render
