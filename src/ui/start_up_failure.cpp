/*
 * Builds one message from the working folder and the reason, and blocks in a modal box until the
 * user closes it.
 */
#include "ui/start_up_failure.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QString>
#include <string>

#include "base/in_quotes.h"
#include "export/set_export.h"
#include "ui/handler_guard.h"

namespace zev::ui {

void tell_start_up_failure(std::string_view why) {
  const QString platform = QGuiApplication::platformName();
  if (platform == "offscreen" || platform == "minimal") {
    return;
  }
  // Both texts go into a single arg() call, so a "%2" within the folder's name is not taken for a
  // placeholder.
  const QString text =
      QString("ZEV creator cannot start in the folder %1.\n\n%2")
          .arg(QString::fromStdString(in_quotes(set_export::working_folder())), as_sentence(why));
  QMessageBox box(QMessageBox::Critical, "Editor Not Started", text, QMessageBox::Ok);
  show_text_plain_and_copyable(box);
  box.exec();
}

}  // namespace zev::ui
