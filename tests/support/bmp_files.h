#pragma once
// Small BMP files made in a test, whole or cut short: uncompressed rows of 24 or 32 bits
// and RLE8-compressed ones.

#include <QByteArray>
#include <cstdint>

#include "render/raster.h"

namespace zev::test {

using render::Rgba;

inline constexpr int kSide = 16;

inline void put_le(QByteArray& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out += static_cast<char>((value >> (8 * i)) & 0xFFU);
  }
}

// A bottom-up BMP of kSide x kSide pixels with a BITMAPINFOHEADER, whose header announces
// `full_data_size` bytes of pixel data but which holds only `data`.
inline QByteArray bmp(int bits, int compression, const QByteArray& palette, const QByteArray& data,
                      std::uint32_t full_data_size) {
  const auto offset = static_cast<std::uint32_t>(14 + 40 + palette.size());
  QByteArray out = "BM";
  put_le(out, offset + full_data_size, 4);
  put_le(out, 0, 4);
  put_le(out, offset, 4);
  put_le(out, 40, 4);
  put_le(out, kSide, 4);
  put_le(out, kSide, 4);
  put_le(out, 1, 2);
  put_le(out, static_cast<std::uint32_t>(bits), 2);
  put_le(out, static_cast<std::uint32_t>(compression), 4);
  put_le(out, full_data_size, 4);
  put_le(out, 2835, 4);
  put_le(out, 2835, 4);
  put_le(out, static_cast<std::uint32_t>(palette.size() / 4), 4);
  put_le(out, 0, 4);
  return out + palette + data;
}

inline Rgba pattern(int x, int y) {
  return Rgba{static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 16), 100, 255};
}

// Uncompressed rows from the bottom up, only the first `rows` of them.
inline QByteArray truncated_rgb_bmp(int bits, int rows) {
  const int stride = (kSide * bits / 8 + 3) / 4 * 4;
  QByteArray data;
  for (int row = 0; row < rows; ++row) {
    const int y = kSide - 1 - row;
    QByteArray line;
    for (int x = 0; x < kSide; ++x) {
      const Rgba p = pattern(x, y);
      line += static_cast<char>(p.b);
      line += static_cast<char>(p.g);
      line += static_cast<char>(p.r);
      if (bits == 32) {
        line += '\0';
      }
    }
    data += line + QByteArray(stride - line.size(), '\0');
  }
  return bmp(bits, 0, {}, data, static_cast<std::uint32_t>(stride * kSide));
}

inline constexpr Rgba kFirstColour{10, 20, 30, 255};
inline constexpr Rgba kSecondColour{200, 0, 0, 255};

// Palette entries are blue, green, red, reserved.
inline QByteArray two_colour_palette() {
  return QByteArray("\x1e\x14\x0a\x00\x00\x00\xc8\x00", 8);
}

// RLE8: `rows` rows of colour 1 from the bottom, each a run of kSide and an end of line,
// then `tail` (nothing: the data ends early; "\0\1": the end of the bitmap).
inline QByteArray rle8_bmp(int rows, const QByteArray& tail) {
  QByteArray data;
  for (int row = 0; row < rows; ++row) {
    data += static_cast<char>(kSide);
    data += QByteArray("\x01\x00\x00", 3);
  }
  data += tail;
  return bmp(8, 1, two_colour_palette(), data, static_cast<std::uint32_t>(data.size()));
}

}  // namespace zev::test
