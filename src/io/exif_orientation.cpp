/*
 * Finds the orientation in EXIF data and moves stored pixels to their upright places. The parser
 * goes from the TIFF header to the first directory and scans its entries, checking bounds before
 * it reads; damaged or absent data gives 1, so the picture is left as stored. place_upright works
 * on a band of rows at a time and keeps no state between calls, so the bands of a picture can come
 * separately.
 */
#include "io/exif_orientation.h"

#include <cstddef>
#include <cstring>

namespace zev::io {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;
constexpr std::size_t kEntrySize = 12;

// Reads the TIFF block's 16- and 32-bit numbers in its own byte order.
class TiffNumbers {
 public:
  TiffNumbers(std::span<const std::uint8_t> bytes, bool big_endian)
      : bytes_(bytes), big_endian_(big_endian) {}

  // Call this before u16 or u32, which check nothing. Subtracting avoids a sum that could wrap: in
  // 10 bytes, offset 8 with count 2 fits, offset 9 does not.
  bool has(std::size_t offset, std::size_t count) const {
    return offset <= bytes_.size() && count <= bytes_.size() - offset;
  }
  std::uint32_t u16(std::size_t at) const {
    return big_endian_ ? (bytes_[at] << 8U) | bytes_[at + 1] : (bytes_[at + 1] << 8U) | bytes_[at];
  }
  std::uint32_t u32(std::size_t at) const {
    return big_endian_ ? (u16(at) << 16U) | u16(at + 2) : (u16(at + 2) << 16U) | u16(at);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  bool big_endian_;
};

}  // namespace

int exif_orientation(std::span<const std::uint8_t> tiff) {
  if (tiff.size() < 8) {
    return 1;
  }
  const bool big_endian = tiff[0] == 'M' && tiff[1] == 'M';
  if (!big_endian && !(tiff[0] == 'I' && tiff[1] == 'I')) {
    return 1;
  }
  const TiffNumbers numbers(tiff, big_endian);
  if (numbers.u16(2) != 42) {
    return 1;
  }
  const std::size_t directory = numbers.u32(4);
  if (!numbers.has(directory, 2)) {
    return 1;
  }
  const std::size_t entries = numbers.u16(directory);
  for (std::size_t i = 0; i < entries; ++i) {
    // The entries follow the two-byte count: with the directory at 8 they start at 10, 22, 34.
    const std::size_t entry = directory + 2 + i * kEntrySize;
    if (!numbers.has(entry, kEntrySize)) {
      return 1;
    }
    if (numbers.u16(entry) == kOrientationTag) {
      // A 16-bit value sits in the first two bytes of the entry's four-byte value field, in either
      // byte order.
      const std::uint32_t value = numbers.u16(entry + 8);
      const bool valid = numbers.u16(entry + 2) == kShortType && numbers.u32(entry + 4) == 1 &&
                         value >= 1 && value <= 8;
      return valid ? static_cast<int>(value) : 1;
    }
  }
  return 1;
}

int jpeg_app1_orientation(std::span<const std::uint8_t> segment) {
  static constexpr std::uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
  if (segment.size() < sizeof kExif || std::memcmp(segment.data(), kExif, sizeof kExif) != 0) {
    return 1;
  }
  return exif_orientation(segment.subspan(sizeof kExif));
}

int upright_width(int orientation, int stored_width, int stored_height) {
  return orientation >= 5 ? stored_height : stored_width;
}

int upright_height(int orientation, int stored_width, int stored_height) {
  return orientation >= 5 ? stored_width : stored_height;
}

void place_upright(render::Raster& upright, int orientation, int stored_height, int first_row,
                   const render::Raster& band, int count) {
  const int width = band.width();
  const int last_x = width - 1;
  const int last_y = stored_height - 1;
  // Orientations 1 to 4 keep rows as rows; 5 to 8 make each stored column an upright row,
  // so those walk the band a column at a time and write along the upright row.
  for (int r = 0; r < count && orientation <= 4; ++r) {
    const int y = first_row + r;
    const auto source = band.row(r);
    // With 100 stored rows, first_row 40 and r 5, y is 45 and a flipped row lands at 99 - 45 = 54.
    const int target_y = orientation == 3 || orientation == 4 ? last_y - y : y;
    const auto target = upright.row(target_y);
    if (orientation == 1 || orientation == 4) {
      std::memcpy(target.data(), source.data(), source.size_bytes());
    } else {
      for (int x = 0; x < width; ++x) {
        target[static_cast<std::size_t>(last_x - x)] = source[static_cast<std::size_t>(x)];
      }
    }
  }
  if (orientation <= 4) {
    return;
  }
  // For orientation 6 and 100 stored rows, the stored pixel at x 3, y 0 goes to upright x 99, y 3.
  const bool columns_reversed = orientation == 6 || orientation == 7;  // upright x = last_y - y
  const bool rows_reversed = orientation == 7 || orientation == 8;     // upright y = last_x - x
  for (int x = 0; x < width; ++x) {
    const auto target = upright.row(rows_reversed ? last_x - x : x);
    for (int r = 0; r < count; ++r) {
      const int y = first_row + r;
      target[static_cast<std::size_t>(columns_reversed ? last_y - y : y)] = band.at(x, r);
    }
  }
}

}  // namespace zev::io
