// A failure inside a handler: one line on standard error, and for an action the user
// started, a warning box whose title is a short sentence naming what did not happen and
// whose text is plain (a quoted path is never taken for markup).

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QWidget>
#include <string>

#include "base/error.h"
#include "ui/handler_guard.h"
#include "ui/panel_driver.h"

namespace zev::ui {
namespace {

TEST(HandlerGuard, TitlesMadeFromTheActionAreShortSentences) {
  const std::pair<const char*, const char*> cases[] = {
      {"Opening a design", "Opening a Design Failed"},
      {"Saving the design", "Saving the Design Failed"},
      {"Undoing", "Undoing Failed"},
      {"showing the keys", "Showing the Keys Failed"},
  };
  for (const auto& [what, title] : cases) {
    EXPECT_EQ(failure_title(what), title);
  }
}

TEST(HandlerGuard, AFailedActionIsReportedOnceAndShownInAPlainTextBox) {
  QWidget window;
  QString title;
  QString text;
  Qt::TextFormat format = Qt::AutoText;
  {
    const test::ModalAnswerer answer([&](QWidget* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      ASSERT_NE(box, nullptr);
      title = box->windowTitle();
      text = box->text();
      format = box->textFormat();
      box->accept();
    });
    testing::internal::CaptureStderr();
    guarded_with_warning("Button \"Create Set\"", "Set Not Created", &window,
                         [] { throw Error("cannot write \"<b>x</b>.png\": the disk is full"); });
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_NE(reported.find("Button \"Create Set\" failed: cannot write \"<b>x</b>.png\": the "
                            "disk is full\n"),
              std::string::npos)
        << reported;
    EXPECT_EQ(answer.dialogs_answered(), 1);
  }
  EXPECT_EQ(title, "Set Not Created");
  EXPECT_EQ(text, "Cannot write \"<b>x</b>.png\": the disk is full.");
  EXPECT_EQ(format, Qt::PlainText);
}

}  // namespace
}  // namespace zev::ui
