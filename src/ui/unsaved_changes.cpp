// The question before unsaved changes are lost, as Qt's desktop programs ask it: Save,
// Discard or Cancel. It comes before a new design, before another design is opened and
// before the window closes, whether the user closes it (the window manager's close
// button, Quit) or the session ends, where the platform's session manager lets a program
// ask. A close that the program makes itself passes without a question: a request to end
// from outside (a termination signal, issue 18's way) must end the editor whatever it holds.

#include <QCloseEvent>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QObject>
#include <QSessionManager>
#include <QWidget>

#include "base/in_quotes.h"
#include "ui/handler_guard.h"
#include "ui/image_preview_generator.h"

namespace zev::ui {
namespace {

// Asks when a close comes from outside the program (spontaneous: the window system's
// close of the window); the program's own calls of close() pass.
class CloseQuestion : public QObject {
 public:
  CloseQuestion(QWidget* window, ImagePreviewGenerator& editor)
      : QObject(window), window_(window), editor_(editor) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_ || event->type() != QEvent::Close || !event->spontaneous()) {
      return false;
    }
    bool may_close = false;
    guarded_with_warning("Closing the window", window_,
                         [&] { may_close = editor_.let_design_go("before closing"); });
    if (!may_close) {
      event->ignore();
      return true;
    }
    return false;
  }

 private:
  QWidget* window_;
  ImagePreviewGenerator& editor_;
};

}  // namespace

bool ImagePreviewGenerator::let_design_go(const QString& before) {
  if (!has_unsaved_changes()) {
    return true;
  }
  const QString question =
      design_file_.empty()
          ? "Do you want to save this design " + before + "?"
          : "Do you want to save the changes to " +
                QString::fromStdString(in_quotes(
                    QFileInfo(QString::fromStdString(design_file_)).fileName().toStdString())) +
                " " + before + "?";
  QMessageBox box(QMessageBox::Warning, "Save Changes?", question,
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, root_);
  box.setInformativeText("Your changes will be lost if you don't save them.");
  box.setDefaultButton(QMessageBox::Save);
  switch (box.exec()) {
    case QMessageBox::Save:
      return save_design();
    case QMessageBox::Discard:
      return true;
    default:
      return false;
  }
}

void ImagePreviewGenerator::ask_before_closing() {
  new CloseQuestion(root_, *this);
  QObject::connect(
      qGuiApp, &QGuiApplication::commitDataRequest, root_, [this](QSessionManager& session) {
        if (!session.allowsInteraction()) {
          return;
        }
        bool may_end = false;
        guarded_with_warning("Ending the session", root_,
                             [&] { may_end = let_design_go("before the session ends"); });
        session.release();
        if (!may_end) {
          session.cancel();
        }
      });
}

void ImagePreviewGenerator::quit() {
  if (let_design_go("before quitting")) {
    root_->close();
  }
}

}  // namespace zev::ui
