// The UI tests' dialog answerer: a dialog that its answer leaves open fails the test within
// seconds, naming it, instead of keeping the test waiting; a file chooser is answered
// whether or not its file name box has the keyboard focus.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

#include "ui/panel_driver.h"

namespace zev::test {
namespace {

TEST(ModalAnswerer, ADialogLeftOpenFailsNamingItAndIsClosedWithinSeconds) {
  QElapsedTimer clock;
  clock.start();
  int answers = 0;
  int result = -1;
  EXPECT_NONFATAL_FAILURE(
      {
        const ModalAnswerer ignore([&answers](QWidget*) { ++answers; });
        QDialog dialog;
        dialog.setWindowTitle("Left Open");
        result = dialog.exec();
      },
      "the dialog \"Left Open\" stayed open after it was answered");
  EXPECT_EQ(answers, 1) << "each dialog is answered once";
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_LT(clock.elapsed(), ModalAnswerer::kGiveUpMs + 5000);
}

// The answer comes only once the chooser's window is active and its file name box has the
// focus, as it does on a busy machine, where the dialog shows before the answer's timer.
TEST(ModalAnswerer, FileChooserIsAnsweredWhileItsNameBoxHasTheFocus) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString picture = dir.filePath("chosen.png");
  {
    QFile out(picture);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  }
  bool had_focus = false;
  QStringList chosen;
  {
    const ModalAnswerer answer([&](QWidget* dialog) {
      auto* chooser = qobject_cast<QFileDialog*>(dialog);
      ASSERT_NE(chooser, nullptr);
      QElapsedTimer waited;
      waited.start();
      while (!chooser->isAncestorOf(QApplication::focusWidget()) && waited.elapsed() < 3000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
      }
      had_focus = chooser->isAncestorOf(QApplication::focusWidget());
      answer_file_chooser(chooser, picture);
    });
    QFileDialog chooser(nullptr, "Pick One", dir.path(), "Image Files (*.png)");
    chooser.setFileMode(QFileDialog::ExistingFile);
    ASSERT_EQ(chooser.exec(), QDialog::Accepted);
    chosen = chooser.selectedFiles();
    EXPECT_EQ(answer.dialogs_answered(), 1);
  }
  EXPECT_TRUE(had_focus) << "the chooser's window never became active";
  EXPECT_EQ(chosen, QStringList{picture});
}

}  // namespace
}  // namespace zev::test
