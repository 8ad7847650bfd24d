#pragma once
// What the window says when an export does not go as asked: the set whose PNG files were
// saved but not converted (which files, in which folder, and why: the DDS script's own
// lines, or why it could not start), and the question before a set is made without a
// picture that the design uses. Folders are named whole, never as ".".

#include <QString>
#include <string>
#include <vector>

#include "export/set_export.h"
#include "render/design_settings.h"
#include "ui/picture_files.h"

namespace zev::ui {

// The text of the "Set Not Converted" box.
QString conversion_failure_text(const set_export::ConversionFailure& failure);

// The line on standard error for a DDS script that could not be started (one that ran
// has written its own lines there); empty when it ran.
std::string conversion_failure_line(const set_export::ConversionFailure& failure);

// The question's title and text before a set is made without the `missing` pictures.
QString missing_pictures_title(const std::vector<PictureButton>& missing);
QString missing_pictures_question(const std::vector<PictureButton>& missing,
                                  const render::DesignSettings& design);

}  // namespace zev::ui
