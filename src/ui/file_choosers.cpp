/*
 * Supplies file dialogs with their filters and starting folder, and keeps the folder of the last
 * choice. start_folder() reads what remember_folder_of() stored under the same chooser name, so a
 * dialog must pass one name to both, as ask_file_to_open() does.
 */
#include "ui/file_choosers.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <set>

#include "ui/remembered.h"

namespace zev::ui {

QString all_pictures_pattern() {
  // The set sorts the suffixes and drops duplicates, so a "png" reported by Qt adds nothing to the
  // three given here.
  std::set<QString> suffixes{"png", "jpg", "jpeg"};
  for (const QByteArray& format : QImageReader::supportedImageFormats()) {
    suffixes.insert(QString::fromLatin1(format).toLower());
  }
  QStringList patterns;
  for (const QString& suffix : suffixes) {
    patterns << "*." + suffix;
  }
  return "All Pictures (" + patterns.join(' ') + ")";
}

QString picture_patterns(const QString& first) {
  // Qt separates filters with ";;" and preselects the first one.
  return first + ";;" + all_pictures_pattern() + ";;All Files (*)";
}

QString start_folder(const QString& chooser, const std::string& current) {
  if (!current.empty()) {
    const QFileInfo file(QString::fromStdString(current));
    // Only the folder has to exist: a file since deleted still opens the dialog where it was.
    if (file.absoluteDir().exists()) {
      return QDir::toNativeSeparators(file.absolutePath());
    }
  }
  const QString last = remembered::last_folder(chooser);
  return !last.isEmpty() && QDir(last).exists() ? last
                                                : QDir::toNativeSeparators(QDir::currentPath());
}

void remember_folder_of(const QString& chooser, const QString& chosen) {
  // A cancelled dialog gives an empty name, which must not replace the remembered folder.
  if (!chosen.isEmpty()) {
    remembered::set_last_folder(chooser,
                                QDir::toNativeSeparators(QFileInfo(chosen).absolutePath()));
  }
}

std::string ask_file_to_open(QWidget* parent, const QString& chooser, const QString& title,
                             const QString& patterns, const std::string& current) {
  const QString chosen =
      QFileDialog::getOpenFileName(parent, title, start_folder(chooser, current), patterns);
  remember_folder_of(chooser, chosen);
  // Shown to the user and stored as the system writes paths: backslashes on Windows.
  return QDir::toNativeSeparators(chosen).toStdString();
}

}  // namespace zev::ui
