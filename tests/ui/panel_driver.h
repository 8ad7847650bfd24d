#pragma once
// Drives the editor's window the way a person would, for the control panel and picker
// tests: an editor in a fresh working directory, controls found by their text or field
// name, key presses and mouse clicks sent as events, and modal dialogs answered from a
// timer while they run their own event loop.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "render/design_settings.h"
#include "ui/image_preview_generator.h"
#include "ui/preview_canvas.h"
#include "ui/value_slider.h"

// Lets gtest print Qt strings as text in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace zev::test {

// The widgets of class W under `root`. The panel's own widget classes have no meta-object
// of their own, so qobject_cast (and findChildren) cannot tell them from a plain QWidget.
template <typename W>
std::vector<W*> widgets_of(QWidget* root) {
  std::vector<W*> found;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (auto* match = dynamic_cast<W*>(w)) {
      found.push_back(match);
    }
  }
  return found;
}

// An editor window, shown, in a fresh working directory that is also the place for the
// test's picture files.
class EditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    dir_path_ = QFileInfo(dir_.path()).canonicalFilePath();
    previous_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir_path_));
    root_ = std::make_unique<QWidget>();
    editor_ = std::make_unique<ui::ImagePreviewGenerator>(root_.get());
    root_->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    editor_.reset();
    root_.reset();
    QDir::setCurrent(previous_);
  }

  QString file(const QString& name) const { return dir_path_ + "/" + name; }
  render::DesignSettings& design() { return editor_->design(); }
  QWidget* root() { return root_.get(); }
  const ui::PreviewCanvas& canvas() const { return *editor_->canvas(); }

  // Changes with every successful refresh: each one shows three new images.
  qint64 refresh_mark() const { return canvas().images()[0].cacheKey(); }

  // Pixel (x, y) of the preview for `columns` columns, straight alpha.
  QColor preview_pixel(int columns, int x, int y) const {
    return canvas().images()[static_cast<std::size_t>(columns - 1)].pixelColor(x, y);
  }

  template <typename Button = QAbstractButton>
  Button* button(const QString& text) {
    for (Button* candidate : root_->findChildren<Button*>()) {
      if (candidate->text() == text) {
        return candidate;
      }
    }
    ADD_FAILURE() << "no control with the text \"" << text.toStdString() << '"';
    return nullptr;
  }
  ui::ValueSlider* slider(const QString& field) {
    for (auto* candidate : widgets_of<ui::ValueSlider>(root_.get())) {
      if (candidate->objectName() == field) {
        return candidate;
      }
    }
    ADD_FAILURE() << "no slider for " << field.toStdString();
    return nullptr;
  }

  std::unique_ptr<ui::ImagePreviewGenerator> editor_;

 private:
  QTemporaryDir dir_;
  QString dir_path_;
  QString previous_;
  std::unique_ptr<QWidget> root_;
};

inline void press_key(QWidget* target, Qt::Key key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QApplication::sendEvent(target, &release);
}

// A left click in the middle of `target`.
inline void click(QWidget* target) {
  const QPointF at = QRectF(target->rect()).center();
  const QPointF global = target->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QApplication::sendEvent(target, &release);
}

// Answers every modal dialog that opens while it lives: `answer` is called once for
// each dialog, from inside the dialog's own event loop, and must close it. A modal
// dialog still open kGiveUpMs after it opened, answered or not (one that never shows, or
// that `answer` left open), fails the test, naming it, and is closed, so that no test
// waits for ever.
class ModalAnswerer {
 public:
  static constexpr qint64 kGiveUpMs = 5000;

  explicit ModalAnswerer(std::function<void(QWidget*)> answer) : answer_(std::move(answer)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
    timer_.start();
  }
  int dialogs_answered() const { return count_; }

 private:
  struct Seen {
    QPointer<QWidget> dialog;
    QElapsedTimer since;
    bool answered = false;
  };

  // Runs from every event loop, also from one that `answer` starts by opening a dialog.
  void look() {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) {
      return;
    }
    std::erase_if(seen_, [](const Seen& s) { return s.dialog.isNull(); });
    auto found = std::find_if(seen_.begin(), seen_.end(),
                              [dialog](const Seen& s) { return s.dialog == dialog; });
    if (found == seen_.end()) {
      seen_.push_back({dialog, {}, false});
      seen_.back().since.start();
      found = seen_.end() - 1;
    }
    if (!found->answered && dialog->isVisible()) {
      found->answered = true;
      // From the dialog's event loop rather than from this timer, which Qt does not fire
      // again until its handler returns: a dialog that the answer opens is answered too.
      QMetaObject::invokeMethod(
          &timer_,
          [this, answering = QPointer<QWidget>(dialog)] {
            if (answering != nullptr) {
              ++count_;
              answer_(answering);
            }
          },
          Qt::QueuedConnection);
    } else if (found->since.elapsed() > kGiveUpMs) {
      ADD_FAILURE() << "the dialog \"" << dialog->windowTitle().toStdString() << "\" "
                    << (found->answered ? "stayed open after it was answered"
                                        : "never showed, so it could not be answered")
                    << "; closed after " << kGiveUpMs << " ms";
      found->since.start();
      if (auto* modal = qobject_cast<QDialog*>(dialog)) {
        modal->reject();
      } else {
        dialog->close();
      }
    }
  }

  std::function<void(QWidget*)> answer_;
  QTimer timer_;
  std::vector<Seen> seen_;
  int count_ = 0;
};

// Answers a file chooser with `path` as a person does: typed into its file name box, then
// accepted. selectFile() opens the file's folder and clears the file list's selection,
// which would win over the typed name, but it leaves the name box alone while that box
// has the keyboard focus (once the chooser's window is active): the chooser would then
// accept the name it was opened with, or, with none, have no file and stay open.
inline void answer_file_chooser(QFileDialog* chooser, const QString& path) {
  auto* name_box = chooser->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(name_box, nullptr) << "the file chooser has no file name box";
  chooser->selectFile(path);
  name_box->setText(path);
  EXPECT_FALSE(chooser->selectedFiles().isEmpty()) << path.toStdString();
  static_cast<QDialog*>(chooser)->accept();  // QFileDialog's own accept is protected
}

// Every design setting as text, for checking that an action changed none of them.
inline std::map<std::string, std::string> snapshot(const render::DesignSettings& design) {
  std::map<std::string, std::string> out;
  for (const auto& s : render::int_settings) {
    out[std::string(s.name)] = std::to_string((design.*s.field).get());
  }
  for (const auto& s : render::bool_settings) {
    out[std::string(s.name)] = (design.*s.field).get() ? "true" : "false";
  }
  for (const auto& s : render::colour_settings) {
    out[std::string(s.name)] = design.*s.field;
  }
  for (const auto& s : render::image_path_settings) {
    out[std::string(s.name)] = design.*s.field;
  }
  for (const auto& s : render::choice_settings) {
    out[std::string(s.name)] = (design.*s.field).get();
  }
  return out;
}

}  // namespace zev::test
