#pragma once
// The bound on pictures. A picture of up to kMaxPicturePixels pixels decodes: Pillow's
// decompression-bomb limit (twice its warning threshold of 89,478,485 pixels), about
// 179 megapixels, so that every photo a camera or phone takes opens. Qt's decoders, which
// read the formats other than PNG and JPEG, allocate their own images under Qt's
// allocation limit (QImageReader::allocationLimit); it is raised to fit the same bound at
// 8 bytes per pixel (16 bits per channel), and a lower limit set by the program still holds
// for every format, and for the size of picture files.

#include <QImageReader>
#include <QSize>
#include <QtGlobal>
#include <limits>

namespace zev::io {

inline constexpr qint64 kMaxPicturePixels = 2 * qint64{89'478'485};

// In megabytes, as QImageReader::setAllocationLimit takes it.
inline constexpr int kQtAllocationLimitMegabytes =
    static_cast<int>((kMaxPicturePixels * 8 >> 20) + 1);

// In bytes; the largest number when the limit is switched off (0).
inline qint64 allocation_limit_bytes() {
  const qint64 megabytes = QImageReader::allocationLimit();
  return megabytes > 0 ? megabytes << 20 : std::numeric_limits<qint64>::max();
}

// Whether a picture of `size` takes more than the limit at `bytes_per_pixel`.
inline bool exceeds_allocation_limit(QSize size, int bytes_per_pixel) {
  return static_cast<qint64>(size.width()) * size.height() >
         allocation_limit_bytes() / bytes_per_pixel;
}

// Whether a picture of `size`, held at `bytes_per_pixel`, is refused as too large.
inline bool exceeds_picture_limit(QSize size, int bytes_per_pixel) {
  return static_cast<qint64>(size.width()) * size.height() > kMaxPicturePixels ||
         exceeds_allocation_limit(size, bytes_per_pixel);
}

}  // namespace zev::io
