#pragma once
// Design files, shared by the editor and zev-render: a JSON object whose keys are the
// design settings' field names. A missing key keeps its default. Integers are whole JSON numbers
// within their control's range, true/false settings are JSON booleans, colours are "#" and six
// hexadecimal digits, shape_type is one of the shape menu's nine names, and an image path
// is a string (relative to the working directory) or null; null and "" leave it unset.

#include <QByteArray>
#include <string>

#include "render/design_settings.h"

namespace zev::io {

// Throws zev::Error naming the file and the offending key.
render::DesignSettings parse_design(const QByteArray& json, const std::string& file_name);

// Reads and parses the file; throws zev::Error naming the file when it cannot be read.
render::DesignSettings load_design(const std::string& path);

}  // namespace zev::io
