// Design files and the history of changes, reached from the menu bar and its keys: open,
// save, save under a new name, reset, undo, redo and a help box that lists the keys.
// Every change of the design, from a control, a picker or here, passes design_changed()
// or replace_design(), which record it as one step of the history and refresh once.

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/in_quotes.h"
#include "io/design_file.h"
#include "ui/file_choosers.h"
#include "ui/handler_guard.h"
#include "ui/image_preview_generator.h"
#include "ui/picture_files.h"
#include "ui/remembered.h"

namespace zev::ui {
namespace {

const char* const kDesignFiles = "Design files (*.json)";
const char* const kOpenDesign = "Open Design";
const char* const kSaveDesign = "Save Design";

// The chosen file, ".json" added when the name has no suffix; empty after a cancel. It
// opens at the design file in use, else in the folder where a design was last saved.
std::string ask_file_to_save(QWidget* parent, const std::string& current) {
  const QString start =
      current.empty() ? start_folder(kSaveDesign, current) : QString::fromStdString(current);
  QFileDialog dialog(parent, kSaveDesign, start, kDesignFiles);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("json");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return {};
  }
  const QString chosen = dialog.selectedFiles().front();
  remember_folder_of(kSaveDesign, chosen);
  return QDir::toNativeSeparators(chosen).toStdString();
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
      {"Ctrl+Q", "quit"},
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

void ImagePreviewGenerator::design_changed(const std::string& gesture) {
  history_.record(state(), gesture);
  show_title();
  generate_previews();
}

bool ImagePreviewGenerator::has_unsaved_changes() const {
  const auto saved = saved_designs_.find(design_file_);
  return design_ != (saved == saved_designs_.end() ? render::DesignSettings{} : saved->second);
}

void ImagePreviewGenerator::show_title() {
  root_->setWindowTitle(design_file_.empty()
                            ? QString("ZEV creator[*]")
                            : QFileInfo(QString::fromStdString(design_file_)).fileName() +
                                  "[*] - ZEV creator");
  root_->setWindowModified(has_unsaved_changes());
}

void ImagePreviewGenerator::show_design(const render::DesignSettings& design,
                                        const std::optional<std::string>& file) {
  design_ = design;
  if (file) {
    design_file_ = *file;
  }
  control_display_.show_cells();
}

void ImagePreviewGenerator::replace_design(const DesignState& state) {
  show_design(state.settings, state.file);
  history_.record(this->state());
  show_title();
  generate_previews();
}

void ImagePreviewGenerator::open_design() {
  if (!let_design_go("before opening another design")) {
    return;
  }
  const std::string path =
      ask_file_to_open(root_, kOpenDesign, kOpenDesign, kDesignFiles, design_file_);
  if (!path.empty()) {
    open_design_file(path);
  }
}

void ImagePreviewGenerator::open_design_file(const std::string& path) {
  render::DesignSettings opened;
  try {
    opened = io::load_design(path);
  } catch (const Error& error) {
    warn(root_, "Opening a design", "Design Not Opened", error);
    return;
  }
  saved_designs_[path] = opened;
  remembered::add_recent_design(path);
  // Told before the refresh, which may fail for another picture.
  const std::vector<std::string> missing = missing_pictures(opened);
  if (!missing.empty()) {
    warn_missing_pictures(root_, path, missing);
  }
  replace_design({opened, path});
}

bool ImagePreviewGenerator::save_design() {
  return design_file_.empty() ? save_design_as() : save_to(design_file_);
}

bool ImagePreviewGenerator::save_design_as() {
  const std::string path = ask_file_to_save(root_, design_file_);
  return !path.empty() && save_to(path);
}

bool ImagePreviewGenerator::save_to(const std::string& path) {
  try {
    io::save_design(design_, path);
  } catch (const Error& error) {
    warn(root_, "Saving the design", "Design Not Saved", error);
    return false;
  }
  design_file_ = path;
  saved_designs_[path] = design_;
  history_.saved_as(path);
  remembered::add_recent_design(path);
  show_title();
  return true;
}

void ImagePreviewGenerator::reset_design() {
  if (let_design_go("before starting a new design")) {
    replace_design({render::DesignSettings{}, {}});
  }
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
