#include "ui/handler_guard.h"

#include <QMessageBox>
#include <QString>
#include <iostream>

namespace zev::ui {

void report_failure(std::string_view what, std::string_view why) {
  std::cerr << what << " failed: " << why << std::endl;
}

void warn_failure(QWidget* window, std::string_view what, std::string_view why) {
  QString text = QString::fromUtf8(why.data(), static_cast<qsizetype>(why.size()));
  if (!text.isEmpty()) {
    text[0] = text[0].toUpper();
  }
  QMessageBox::warning(
      window, QString::fromUtf8(what.data(), static_cast<qsizetype>(what.size())) + " failed",
      text + (text.endsWith('.') ? "" : "."));
}

}  // namespace zev::ui
