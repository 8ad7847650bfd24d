#pragma once
// Design files, shared by the editor and zev-render: a JSON object whose keys are the
// design settings' field names. A missing key keeps its default. Integers are whole JSON
// numbers within their control's range, true/false settings are JSON booleans, colours are
// "#" and six hexadecimal digits, shape_type is one of the shape menu's nine names, and an
// image path is a string or null; null and "" leave it unset.
//
// Picture paths are kept relative to the design file's folder when the picture lies in
// that folder or below it, and absolute otherwise, so a folder holding a design and its
// pictures can be moved as a whole. A relative path is read against the design file's
// folder, never against the working directory. Whether a picture exists is not checked
// here; the render decides, as for any path.

#include <QByteArray>
#include <string>

#include "render/design_settings.h"

namespace zev::io {

// `file_name` is the file's path: it names the file in refusals and its folder anchors
// relative picture paths. Throws zev::Error naming the file and the offending key.
render::DesignSettings parse_design(const QByteArray& json, const std::string& file_name);

// The design as the text of a design file that will be written to `file_name`: all 25
// settings in the order of DesignSettings, pretty-printed UTF-8, unset pictures as null.
QByteArray design_to_json(const render::DesignSettings& design, const std::string& file_name);

// Writes the design file at `path` as one atomic replacement (replace_file); throws
// zev::Error naming the file and the cause.
void save_design(const render::DesignSettings& design, const std::string& path);

// Reads and parses the file; throws zev::Error naming the file when it is not a regular
// file of at most 1 MB or cannot be read.
render::DesignSettings load_design(const std::string& path);

}  // namespace zev::io
