/*
 * Generates gradient rasters in memory and registers them under paths inside kDesignFolder, so a
 * lookup must use the full path; the set is built once and then shared read-only by every caller.
 */
#include "known_pictures.h"

#include <cstdint>
#include <string>

namespace zev::fuzz {
namespace {

// A ramp in every channel, so that scaling and blending work on varying values.
render::Raster ramp(int width, int height, bool vary_alpha) {
  render::Raster out(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The mask wraps the sum into a byte: at (3, 2), 111 + 182 = 293 gives 37, so green is 218,
      // blue 1 and a varying alpha 82; such alpha stays within 64 to 191.
      const auto v = static_cast<std::uint8_t>((x * 37 + y * 91) & 0xFF);
      out.at(x, y) =
          render::Rgba{v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(x ^ y),
                       vary_alpha ? static_cast<std::uint8_t>(v / 2 + 64) : std::uint8_t{255}};
    }
  }
  return out;
}

test::FakePictures make_pictures() {
  test::FakePictures pictures;
  pictures.add(std::string(kDesignFolder) + "small.png", ramp(5, 3, false));
  pictures.add(std::string(kDesignFolder) + "alpha.png", ramp(9, 7, true));
  pictures.add(std::string(kDesignFolder) + "indexed.png", ramp(4, 4, false), true);
  pictures.add(std::string(kDesignFolder) + "dot.png", ramp(1, 1, true));
  pictures.add(std::string(kDesignFolder) + "wide.png", ramp(120000, 1, false));
  pictures.add(std::string(kDesignFolder) + "tall.png", ramp(1, 60000, true));
  pictures.add_broken(std::string(kDesignFolder) + "broken.png");
  return pictures;
}

}  // namespace

const test::FakePictures& known_pictures() {
  // Built on the first call, so later fuzz inputs don't pay for the large rasters again.
  static const test::FakePictures pictures = make_pictures();
  return pictures;
}

}  // namespace zev::fuzz
