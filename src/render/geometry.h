#pragma once
// Fixed geometry of an insignia image: 256 x 256 pixels, three columns whose
// centres derive from the image size by division with the remainder dropped.

#include <array>

namespace zev::render {

inline constexpr int kImageSize = 256;
inline constexpr int kColumnWidth = kImageSize / 3;  // 85
inline constexpr std::array<int, 3> kColumnCentres{kColumnWidth / 2, kImageSize / 2,
                                                   kImageSize - kColumnWidth / 2};  // 42, 128, 214
inline constexpr int kCentreRow = kImageSize / 2;                                   // 128

}  // namespace zev::render
