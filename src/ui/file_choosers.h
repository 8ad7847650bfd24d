#pragma once
// What every open-file chooser of the editor shares: where it opens (the folder of the
// file in use, else the folder in which the same chooser was last answered, remembered
// between runs, else the working folder) and, for pictures, the patterns it offers: the picker's
// own first, then every format that the decoders read, then all files.

#include <QString>
#include <string>

class QWidget;

namespace zev::ui {

// "All Pictures (*.bmp *.gif ... *.png ...)": PNG and JPEG, which the editor decodes
// itself, and every format of Qt's image readers.
QString all_pictures_pattern();

// `first`, then all_pictures_pattern(), then "All Files (*)", as a chooser's filter.
QString picture_patterns(const QString& first);

// The folder of `current` when it is set and that folder exists, else the last folder
// of `chooser` when it still exists, else the working folder.
QString start_folder(const QString& chooser, const std::string& current);

// Remembers the folder of `chosen` (a path the chooser gave) as the last folder of
// `chooser`; nothing for an empty path, a cancel.
void remember_folder_of(const QString& chooser, const QString& chosen);

// An open-file chooser titled `title` with `patterns`, opening as start_folder() says.
// The chosen path in the system's separators, or empty after a cancel.
std::string ask_file_to_open(QWidget* parent, const QString& chooser, const QString& title,
                             const QString& patterns, const std::string& current);

}  // namespace zev::ui
