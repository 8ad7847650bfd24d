/*
 * Each function opens the settings afresh, reads or writes one key and lets them go, so nothing is
 * cached between calls. Changing the recent designs takes a read and then a write of the whole
 * list, with no lock around the two.
 */
#include "ui/remembered.h"

#include <QSettings>
#include <QStringList>

namespace zev::ui::remembered {
namespace {

const char* const kRecentDesigns = "recent_designs";
const char* const kCheckerboard = "view/checkerboard_behind_previews";

QSettings settings() {
  return QSettings(QSettings::UserScope, "zev-creator", "zev-creator");
}

QString folder_key(const QString& chooser) {
  return "last_folders/" + chooser;
}

QStringList recent_list() {
  return settings().value(kRecentDesigns).toStringList();
}

}  // namespace

std::vector<std::string> recent_designs() {
  std::vector<std::string> designs;
  for (const QString& path : recent_list()) {
    // The limit is applied on reading too, so a longer stored list is cut, and empty entries do
    // not use up a place.
    if (!path.isEmpty() && designs.size() < kRecentDesignLimit) {
      designs.push_back(path.toStdString());
    }
  }
  return designs;
}

void add_recent_design(const std::string& path) {
  QStringList list = recent_list();
  const QString added = QString::fromStdString(path);
  // Removing before prepending moves a known path to the front: adding B to A, B, C gives B, A, C.
  list.removeAll(added);
  list.prepend(added);
  settings().setValue(kRecentDesigns, list.mid(0, kRecentDesignLimit));
}

void forget_recent_design(const std::string& path) {
  QStringList list = recent_list();
  list.removeAll(QString::fromStdString(path));
  settings().setValue(kRecentDesigns, list);
}

QString last_folder(const QString& chooser) {
  return settings().value(folder_key(chooser)).toString();
}

void set_last_folder(const QString& chooser, const QString& folder) {
  settings().setValue(folder_key(chooser), folder);
}

bool checkerboard() {
  // False is the answer until a choice has been stored.
  return settings().value(kCheckerboard, false).toBool();
}

void set_checkerboard(bool shown) {
  settings().setValue(kCheckerboard, shown);
}

}  // namespace zev::ui::remembered
