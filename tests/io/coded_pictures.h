#pragma once
// Small PNG, JPEG, GIF and EXIF files made in memory for the decoder tests, through
// libpng's and libjpeg's own writers (or by hand for GIF), so that every colour type,
// depth, subsampling and scan layout can be asked for.

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zev::test {

// A sample value of channel `c` at (x, y), within the file's bit depth.
using SampleRule = std::function<int(int x, int y, int c)>;

struct PngSpec {
  int width = 0;
  int height = 0;
  int colour_type = 0;  // PNG_COLOR_TYPE_*
  int depth = 8;
  bool interlaced = false;
  bool transparency = false;  // a tRNS chunk: the palette's alphas or one transparent value
  QByteArray exif;            // an eXIf chunk when not empty
};

// Palette files take their palette of 2^depth entries from palette_colour(i).
QByteArray png_file(const PngSpec& spec, const SampleRule& sample);
std::uint8_t palette_channel(int index, int channel);

// One chunk: length, type, data and the CRC of type and data.
QByteArray png_chunk(const char* type, const QByteArray& data);

enum class JpegColours { rgb, grey, cmyk };

struct JpegSpec {
  int width = 0;
  int height = 0;
  JpegColours colours = JpegColours::rgb;
  int luma_h = 2;  // luma sampling factors: 2 x 2 is 4:2:0, 1 x 1 is 4:4:4
  int luma_v = 2;
  bool progressive = false;
};

// Samples 0..255; channels R, G, B, or one grey, or C, M, Y, K.
QByteArray jpeg_file(const JpegSpec& spec, const SampleRule& sample);

// The JPEG file with a segment (marker 0xFF `marker`, then `data`) right after its start.
QByteArray with_jpeg_segment(const QByteArray& jpeg, int marker, const QByteArray& data);

// A TIFF block as EXIF holds it, with one other tag and then the orientation tag in its
// first directory, in big- or little-endian byte order.
QByteArray exif_block(int orientation, bool big_endian);

// A GIF of up to four colours, each pixel the palette index `index(x, y)`.
QByteArray gif_file(int width, int height, const std::vector<std::uint32_t>& rgb_palette,
                    const std::function<int(int x, int y)>& index);

}  // namespace zev::test
