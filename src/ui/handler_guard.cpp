/*
 * Puts a failure into words, as a line on standard error or as a warning box with the cause tidied
 * into a sentence.
 */
#include "ui/handler_guard.h"

#include <QMessageBox>
#include <QString>
#include <iostream>

namespace zev::ui {

void report_failure(std::string_view what, std::string_view why) {
  std::cerr << what << " failed: " << why << std::endl;
}

QString as_sentence(std::string_view why) {
  QString text = QString::fromUtf8(why.data(), static_cast<qsizetype>(why.size()));
  if (!text.isEmpty()) {
    text[0] = text[0].toUpper();
  }
  // "disk full" becomes "Disk full."; an empty text becomes a lone full stop.
  return text.endsWith('.') ? text : text + '.';
}

void warn_failure(QWidget* window, std::string_view what, std::string_view why) {
  QMessageBox::warning(
      window, QString::fromUtf8(what.data(), static_cast<qsizetype>(what.size())) + " failed",
      as_sentence(why));
}

}  // namespace zev::ui
