#pragma once
// PNG files decoded by libpng straight into RGBA pixels: palettes and tRNS become alpha,
// grey becomes equal red, green and blue, 16-bit values are rounded to the nearest 8-bit
// value, and a picture with no transparency at all gets alpha 255. An eXIf chunk before
// the image data turns the picture upright as its orientation says.
//
// Bounded whatever the file holds: ancillary chunks other than tRNS and eXIf are skipped
// without being held, libpng's own limits on chunk sizes and counts are set, and reading
// stops as soon as the last row is decoded, so surplus image data is never inflated.

#include <QByteArray>
#include <QIODevice>
#include <string>

#include "io/picture_decode.h"
#include "render/picture_source.h"

namespace zev::io {

// Whether picture bytes starting with `start` are a PNG file (they start with its signature).
bool is_png(const QByteArray& start);

// Decodes the PNG file in `content`, read from its start; its pixels stay taken from
// `budget`. Throws zev::Error naming `path` and the cause.
render::Picture decode_png(QIODevice& content, const std::string& path, DecodeBudget& budget);

}  // namespace zev::io
