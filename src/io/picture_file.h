#pragma once
// A picture file in two steps: its bytes as they are on disk, then the picture they hold.

#include <QByteArray>
#include <string>

#include "render/picture_source.h"

namespace zev::io {

QByteArray read_picture_file(const std::string& path);
render::Picture decode_picture(const QByteArray& bytes, const std::string& path);

}  // namespace zev::io
