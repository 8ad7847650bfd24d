#pragma once
// What the editor remembers between runs, in Qt's settings (QSettings: on Linux the file
// ~/.config/zev-creator/zev-creator.conf, on Windows the registry): the recent designs, the last
// folder of each file chooser and the View menu's choice. Nothing else is kept.

#include <QString>
#include <string>
#include <vector>

namespace zev::ui::remembered {

inline constexpr int kRecentDesignLimit = 8;

// Newest first, at most kRecentDesignLimit.
std::vector<std::string> recent_designs();
// Puts `path` first, once.
void add_recent_design(const std::string& path);
void forget_recent_design(const std::string& path);

// The folder in which the chooser named `chooser` was last answered; empty when never.
QString last_folder(const QString& chooser);
void set_last_folder(const QString& chooser, const QString& folder);

bool checkerboard();
void set_checkerboard(bool shown);

}  // namespace zev::ui::remembered
