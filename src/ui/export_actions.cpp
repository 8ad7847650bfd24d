// The two buttons that reach beyond the editor: "ZEV Set Widget" starts the set widget,
// "Create Set" exports the set through the toolkit's own modal dialogs, after asking
// whether to go on without a picture that is missing. While a sibling tool runs, the
// window waits disabled (child_wait.h). Failures are thrown to the button's handler,
// which reports them on standard error and in a warning box; a set that was saved but not
// converted is told here, with the reason (export_reports.h).

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <optional>

#include "base/in_quotes.h"
#include "export/set_export.h"
#include "export/tool_launcher.h"
#include "io/set_file_name.h"
#include "ui/child_wait.h"
#include "ui/export_reports.h"
#include "ui/handler_guard.h"
#include "ui/image_preview_generator.h"
#include "ui/picture_files.h"

namespace zev::ui {
namespace {

QString text_of(const std::string& text) {
  return QString::fromStdString(text);
}

std::optional<std::string> ask_set_name(const std::string& typed) {
  bool confirmed = false;
  const QString name = QInputDialog::getText(
      nullptr, "File Name", "Enter a Set name:", QLineEdit::Normal, text_of(typed), &confirmed);
  if (!confirmed) {
    return std::nullopt;
  }
  return name.toStdString();
}

void warn_no_name() {
  QMessageBox::warning(nullptr, "No Filename", "No filename entered. Exiting...");
}

void warn_refused_name(const std::string& set_name) {
  QMessageBox::warning(nullptr, "Set Name Not Allowed",
                       text_of(in_quotes(set_name)) + " cannot name a set.\n\n" +
                           QString::fromUtf8(io::kSetNameRule));
}

// Asks `question` with the buttons `go_on` and "Keep"; keeping is the default: Enter or
// Escape keeps.
bool confirm_or_keep(const QString& title, const QString& question, const QString& go_on) {
  QMessageBox box(QMessageBox::Question, title, question);
  show_text_plain_and_copyable(box);
  QPushButton* accepted = box.addButton(go_on, QMessageBox::DestructiveRole);
  QPushButton* keep = box.addButton("Keep", QMessageBox::RejectRole);
  box.setDefaultButton(keep);
  box.setEscapeButton(keep);
  box.exec();
  return box.clickedButton() == accepted;
}

bool confirm_replace(const std::vector<std::string>& existing_files) {
  QString list;
  for (const std::string& file : existing_files) {
    list += "\n" + text_of(file);
  }
  return confirm_or_keep("Replace Set?",
                         "These files of the set exist already in the folder " +
                             text_of(in_quotes(set_export::working_folder())) + ":" + list +
                             "\n\nReplace them with the new set, or keep them and create nothing?",
                         "Replace");
}

// True to go on: nothing is missing, or the user chose to create the set without it.
bool confirm_missing_pictures(const render::DesignSettings& design) {
  const std::vector<PictureButton> missing = missing_used_pictures(design);
  return missing.empty() ||
         confirm_or_keep(missing_pictures_title(missing),
                         missing_pictures_question(missing, design),
                         missing.size() == 1 ? "Create Without It" : "Create Without Them");
}

void announce_set_created() {
  QMessageBox::information(nullptr, "Set Created", "Set added to the Insignia widget.");
}

void warn_conversion_failed(const set_export::ConversionFailure& failure) {
  if (tool_ended_on_request()) {
    return;  // the program is ending
  }
  if (const std::string line = conversion_failure_line(failure); !line.empty()) {
    report_failure("Converting the set", line);
  }
  QMessageBox box(QMessageBox::Warning, "Set Not Converted", conversion_failure_text(failure),
                  QMessageBox::Ok);
  show_text_plain_and_copyable(box);
  box.exec();
}

}  // namespace

void ImagePreviewGenerator::run_insignia_script() {
  // A failed run has written its error line; there is nothing more to tell the user.
  sibling_tools::run_sibling_tool(
      sibling_tools::kSetWidgetScript, std::cout,
      [this](QProcess& child) { wait_with_window_disabled(root_, child); });
}

void ImagePreviewGenerator::create_mod() {
  if (!confirm_missing_pictures(design_)) {
    return;
  }
  std::optional<BusyCursor> busy;
  set_export::export_set(
      [this](int columns) { return create_image_with_effects(columns); },
      {.ask_set_name = ask_set_name,
       .warn_no_name = warn_no_name,
       .warn_refused_name = warn_refused_name,
       .confirm_replace = confirm_replace,
       .announce_set_created = announce_set_created,
       .warn_conversion_failed = warn_conversion_failed,
       .show_busy =
           [&busy](bool on) {
             if (on) {
               busy.emplace();
             } else {
               busy.reset();
             }
           },
       .wait_for_script = [this](QProcess& child) { wait_with_window_disabled(root_, child); }});
}

}  // namespace zev::ui
