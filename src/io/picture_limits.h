#pragma once
// The bound on pictures: the limit that Qt applies to the images it allocates itself
// (QImageReader::allocationLimit), for files as for decoded pictures.

#include <QImageReader>
#include <QSize>
#include <QtGlobal>
#include <limits>

namespace zev::io {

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

}  // namespace zev::io
