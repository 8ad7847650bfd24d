// The two buttons that reach beyond the editor: "ZEV Set Widget" starts the set widget,
// "Create Set" exports the set through the toolkit's own modal dialogs. While a sibling
// tool runs, the window waits disabled (child_wait.h). Failures are thrown to the
// button's handler, which reports them on standard error and in a warning box.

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
#include "ui/image_preview_generator.h"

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

// Keeping is the default: Enter or Escape keeps the files.
bool confirm_replace(const std::vector<std::string>& existing_files) {
  QString list;
  for (const std::string& file : existing_files) {
    list += "\n" + text_of(file);
  }
  QMessageBox box(QMessageBox::Question, "Replace Set?",
                  "These files of the set exist already:" + list +
                      "\n\nReplace them with the new set, or keep them and create nothing?");
  QPushButton* replace = box.addButton("Replace", QMessageBox::DestructiveRole);
  QPushButton* keep = box.addButton("Keep", QMessageBox::RejectRole);
  box.setDefaultButton(keep);
  box.setEscapeButton(keep);
  box.exec();
  return box.clickedButton() == replace;
}

void announce_set_created() {
  QMessageBox::information(nullptr, "Set Created", "Set added to the Insignia widget.");
}

void warn_conversion_failed(const std::string& set_name) {
  if (tool_ended_on_request()) {
    return;  // the program is ending
  }
  QMessageBox::warning(
      nullptr, "Set Not Converted",
      QString("The three PNG files of the set %1 were saved, but the conversion to DDS "
              "textures failed, so the set may be missing from the Insignia widget. The "
              "conversion's output names the set that failed.")
          .arg(text_of(in_quotes(set_name))));
}

}  // namespace

void ImagePreviewGenerator::run_insignia_script() {
  // A failed run has written its error line; there is nothing more to tell the user.
  sibling_tools::run_sibling_tool(
      sibling_tools::kSetWidgetScript, std::cout,
      [this](QProcess& child) { wait_with_window_disabled(root_, child); });
}

void ImagePreviewGenerator::create_mod() {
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
