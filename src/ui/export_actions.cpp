// The two buttons that reach beyond the editor: "ZEV Set Widget" starts the set widget,
// "Create Set" exports the set through the toolkit's own modal dialogs. Failures are
// thrown to the handler boundary, which reports them on standard error.

#include <QInputDialog>
#include <QMessageBox>
#include <QString>

#include "export/set_export.h"
#include "export/tool_launcher.h"
#include "ui/image_preview_generator.h"

namespace zev::ui {
namespace {

std::optional<std::string> ask_set_name() {
  bool confirmed = false;
  const QString name = QInputDialog::getText(
      nullptr, "File Name", "Enter a Set name:", QLineEdit::Normal, QString(), &confirmed);
  if (!confirmed) {
    return std::nullopt;
  }
  return name.toStdString();
}

void warn_no_name() {
  QMessageBox::warning(nullptr, "No Filename", "No filename entered. Exiting...");
}

void announce_set_created() {
  QMessageBox::information(nullptr, "Set Created", "Set added to the Insignia widget.");
}

void warn_conversion_failed(const std::string& set_name) {
  QMessageBox::warning(
      nullptr, "Set Not Converted",
      QString("The three PNG files of the set \"%1\" were saved, but the conversion to DDS "
              "textures failed, so the set may be missing from the Insignia widget. The "
              "conversion's output names the set that failed.")
          .arg(QString::fromStdString(set_name)));
}

}  // namespace

void ImagePreviewGenerator::run_insignia_script() {
  // A failed run has written its error line; there is nothing more to tell the user.
  sibling_tools::run_sibling_tool(sibling_tools::kSetWidgetScript);
}

void ImagePreviewGenerator::create_mod() {
  set_export::export_set(
      [this](int columns) { return create_image_with_effects(columns); },
      {ask_set_name, warn_no_name, announce_set_created, warn_conversion_failed});
}

}  // namespace zev::ui
