// Design files and the history of changes, reached by keys on the main window: open,
// save, save under a new name, reset, undo, redo and a help box that lists the keys.
// Every change of the design, from a control, a picker or here, passes design_changed()
// or replace_design(), which record it as one step of the history and refresh once.

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QMessageBox>
#include <QShortcut>
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

#include "io/design_file.h"
#include "base/error.h"
#include "base/in_quotes.h"
#include "ui/handler_guard.h"
#include "ui/image_preview_generator.h"
#include "ui/picture_files.h"

namespace zev::ui {
namespace {

const char* const kDesignFiles = "Design files (*.json)";

// The chosen file, or the empty text after a cancel.
std::string ask_file_to_open(QWidget* parent) {
  return QDir::toNativeSeparators(
             QFileDialog::getOpenFileName(parent, "Open Design", QString(), kDesignFiles))
      .toStdString();
}

// The chosen file, ".json" added when the name has no suffix; empty after a cancel.
std::string ask_file_to_save(QWidget* parent, const std::string& current) {
  QFileDialog dialog(parent, "Save Design", QString::fromStdString(current), kDesignFiles);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("json");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return {};
  }
  return QDir::toNativeSeparators(dialog.selectedFiles().front()).toStdString();
}

// A design file that could not be read or written: the usual line on standard error and
// a warning box; the message names the file and the cause.
void warn(QWidget* parent, const char* what, const char* title, const Error& error) {
  report_failure(what, error.what());
  QMessageBox::warning(parent, title, QString::fromUtf8(error.what()));
}

// The pictures of an opened design that were not found; it opened without them.
void warn_missing_pictures(QWidget* parent, const std::string& design_file,
                           const std::vector<std::string>& missing) {
  QString list;
  for (const std::string& picture : missing) {
    list += "\n" + QString::fromStdString(picture);
  }
  QMessageBox::warning(parent, "Pictures Not Found",
                       "The design " + QString::fromStdString(in_quotes(design_file)) +
                           " names pictures that were not found. It opens without them:" + list);
}

// A table, so that the descriptions line up whatever the font.
QString keys_help(const std::string& design_file) {
  static constexpr std::pair<const char*, const char*> kKeys[] = {
      {"Ctrl+O", "open a design file"},
      {"Ctrl+S", "save the design"},
      {"Ctrl+Shift+S", "save the design under a new name"},
      {"Ctrl+N", "return every setting to its default"},
      {"Ctrl+Z", "undo the last change"},
      {"Ctrl+Shift+Z or Ctrl+Y", "redo it"},
      {"F1", "this help"},
  };
  QString rows;
  for (const auto& [keys, what] : kKeys) {
    rows += QString("<tr><td>%1</td><td>%2</td></tr>").arg(keys, what);
  }
  const QString file = design_file.empty()
                           ? QString("The design is not saved yet.")
                           : "Design file: " + QString::fromStdString(design_file).toHtmlEscaped();
  return "<table cellspacing=\"4\">" + rows + "</table><p>" + file + "</p>";
}

}  // namespace

void ImagePreviewGenerator::add_design_keys() {
  const struct {
    const char* keys;
    void (ImagePreviewGenerator::*action)();
    const char* what;
  } keys[] = {
      {"Ctrl+O", &ImagePreviewGenerator::open_design, "Opening a design"},
      {"Ctrl+S", &ImagePreviewGenerator::save_design, "Saving the design"},
      {"Ctrl+Shift+S", &ImagePreviewGenerator::save_design_as, "Saving the design"},
      {"Ctrl+N", &ImagePreviewGenerator::reset_design, "Resetting the design"},
      {"Ctrl+Z", &ImagePreviewGenerator::undo, "Undoing"},
      {"Ctrl+Shift+Z", &ImagePreviewGenerator::redo, "Redoing"},
      {"Ctrl+Y", &ImagePreviewGenerator::redo, "Redoing"},
      {"F1", &ImagePreviewGenerator::show_keys_help, "Showing the keys"},
  };
  for (const auto& key : keys) {
    auto* shortcut = new QShortcut(QKeySequence(key.keys), root_);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, root_,
                     [this, action = key.action, what = key.what] {
                       guarded_with_warning(what, root_, [&] { (this->*action)(); });
                     });
  }
}

void ImagePreviewGenerator::design_changed(const std::string& gesture) {
  history_.record(design_, gesture);
  show_title();
  generate_previews();
}

void ImagePreviewGenerator::show_title() {
  if (design_file_.empty()) {
    root_->setWindowTitle("ZEV creator");
    root_->setWindowModified(false);
    return;
  }
  root_->setWindowTitle(QFileInfo(QString::fromStdString(design_file_)).fileName() +
                        "[*] - ZEV creator");
  root_->setWindowModified(design_ != saved_design_);
}

void ImagePreviewGenerator::show_design(const render::DesignSettings& design) {
  design_ = design;
  control_display_.show_cells();
}

void ImagePreviewGenerator::replace_design(const render::DesignSettings& design) {
  show_design(design);
  history_.record(design_);
  show_title();
  generate_previews();
}

void ImagePreviewGenerator::open_design() {
  const std::string path = ask_file_to_open(root_);
  if (path.empty()) {
    return;
  }
  render::DesignSettings opened;
  try {
    opened = io::load_design(path);
  } catch (const Error& error) {
    warn(root_, "Opening a design", "Design Not Opened", error);
    return;
  }
  design_file_ = path;
  saved_design_ = opened;
  // Told before the refresh, which may fail for another picture.
  const std::vector<std::string> missing = missing_pictures(opened);
  if (!missing.empty()) {
    warn_missing_pictures(root_, path, missing);
  }
  replace_design(opened);
}

void ImagePreviewGenerator::save_design() {
  if (design_file_.empty()) {
    save_design_as();
  } else {
    save_to(design_file_);
  }
}

void ImagePreviewGenerator::save_design_as() {
  const std::string path = ask_file_to_save(root_, design_file_);
  if (!path.empty()) {
    save_to(path);
  }
}

void ImagePreviewGenerator::save_to(const std::string& path) {
  try {
    io::save_design(design_, path);
  } catch (const Error& error) {
    warn(root_, "Saving the design", "Design Not Saved", error);
    return;
  }
  design_file_ = path;
  saved_design_ = design_;
  show_title();
}

void ImagePreviewGenerator::reset_design() {
  design_file_.clear();
  replace_design(render::DesignSettings{});
}

void ImagePreviewGenerator::undo() {
  if (history_.undo()) {
    show_title();
    generate_previews();
  }
}

void ImagePreviewGenerator::redo() {
  if (history_.redo()) {
    show_title();
    generate_previews();
  }
}

void ImagePreviewGenerator::show_keys_help() {
  QMessageBox box(QMessageBox::Information, "Keys", keys_help(design_file_), QMessageBox::Ok,
                  root_);
  box.setTextFormat(Qt::RichText);
  box.exec();
}

}  // namespace zev::ui
