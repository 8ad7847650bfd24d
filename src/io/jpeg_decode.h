#pragma once
// JPEG files decoded by libjpeg-turbo straight into RGBA pixels, with libjpeg's defaults
// (accurate integer DCT, smooth chroma upsampling) and turned upright as the file's EXIF
// orientation says. Only what the picture needs is read: the image, the APP0 and APP14
// segments that say how its colours are stored, and the first EXIF orientation tag; every
// other segment (comments, other metadata) is skipped without being held.

#include <QByteArray>
#include <QIODevice>
#include <string>

#include "io/picture_decode.h"
#include "io/picture_limits.h"
#include "render/picture_source.h"

namespace zev::io {

// A progressive file with more scans than this is refused: real encoders write about ten,
// and each scan costs a pass over the whole picture, so a file that repeats scans could
// otherwise keep the decoder busy for minutes. The scans of a large picture are bounded by
// their work, scans times pixels: ten scans of the largest picture.
inline constexpr int kMaxJpegScans = 100;
inline constexpr qint64 kMaxJpegScanPixels = 10 * kMaxPicturePixels;

// Whether picture bytes starting with `start` are a JPEG file (they start with SOI).
bool is_jpeg(const QByteArray& start);

// Decodes the JPEG file in `content`, read from its start; its pixels stay taken from
// `budget`. Throws zev::Error naming `path` and the cause.
render::Picture decode_jpeg(QIODevice& content, const std::string& path, DecodeBudget& budget);

}  // namespace zev::io
