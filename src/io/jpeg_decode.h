#pragma once
// JPEG files decoded by libjpeg-turbo straight into RGBA pixels, with libjpeg's defaults
// (accurate integer DCT, smooth chroma upsampling) and turned upright as the file's EXIF
// orientation says. Only what the picture needs is read: the image, the APP0 and APP14
// segments that say how its colours are stored, and the first EXIF orientation tag; every
// other segment (comments, other metadata) is skipped without being held.

#include <QByteArray>
#include <QIODevice>
#include <string>

#include "render/picture_source.h"

namespace zev::io {

// A progressive file with more scans than this is refused: real encoders write about ten,
// and each scan costs a pass over the whole picture, so a file that repeats scans could
// otherwise keep the decoder busy for minutes.
inline constexpr int kMaxJpegScans = 100;

// Whether picture bytes starting with `start` are a JPEG file (they start with SOI).
bool is_jpeg(const QByteArray& start);

// Decodes the JPEG file in `content`, read from its start. Throws zev::Error naming `path`
// and the cause.
render::Picture decode_jpeg(QIODevice& content, const std::string& path);

}  // namespace zev::io
