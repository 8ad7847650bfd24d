#pragma once
// Drives the editor's window the way a person would, for the control panel and picker
// tests: an editor in a fresh working directory, controls found by their text or field
// name, key presses and mouse clicks sent as events, and modal dialogs answered from a
// timer while they run their own event loop.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <deque>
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

// Answers one modal dialog, from inside its event loop.
using Answer = std::function<void(QWidget*)>;

// An editor window, shown, in a fresh working directory that is also the place for the
// test's picture files.
class EditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    dir_path_ = QFileInfo(dir_.path()).canonicalFilePath();
    previous_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir_path_));
    QSettings(QSettings::UserScope, "zev-creator", "zev-creator").clear();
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
  // What the window shows below its menu bar: the controls container and the canvas.
  QWidget* content() { return root_->findChild<QScrollArea*>()->widget(); }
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

  // Presses a key of the main window's menu entries, answering the dialogs it opens in turn.
  void press(const char* keys, std::deque<Answer> answers = {});
  QAction* menu_entry_with_key(const char* keys) {
    for (QAction* candidate : root()->findChildren<QAction*>()) {
      if (candidate->shortcuts().contains(QKeySequence(keys)) &&
          candidate->shortcutContext() == Qt::WindowShortcut) {
        return candidate;
      }
    }
    return nullptr;
  }
  // The menu entry whose text, without its '&', is `text`.
  QAction* menu_entry(const QString& text) {
    for (QAction* candidate : root()->findChildren<QAction*>()) {
      if (QString(candidate->text()).remove('&') == text) {
        return candidate;
      }
    }
    ADD_FAILURE() << "no menu entry \"" << text.toStdString() << '"';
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

inline Answer choose_file(const QString& path) {
  return [path](QWidget* dialog) {
    auto* chooser = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(chooser, nullptr) << "expected a file dialog, got "
                                << dialog->windowTitle().toStdString();
    answer_file_chooser(chooser, path);
  };
}

inline Answer cancel_file() {
  return [](QWidget* dialog) {
    ASSERT_NE(qobject_cast<QFileDialog*>(dialog), nullptr) << dialog->windowTitle().toStdString();
    static_cast<QDialog*>(dialog)->reject();
  };
}

// Keeps the text of a message box of the given icon, then closes it.
inline Answer read_box(QMessageBox::Icon icon, QString& text) {
  return [icon, &text](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    ASSERT_NE(box, nullptr) << "expected a message box, got "
                            << dialog->windowTitle().toStdString();
    EXPECT_EQ(box->icon(), icon) << box->text().toStdString();
    text = box->text();
    static_cast<QDialog*>(box)->accept();
  };
}

// Answers a message box with one of its buttons.
inline Answer answer_box(QMessageBox::StandardButton button) {
  return [button](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    ASSERT_NE(box, nullptr) << "expected a message box, got "
                            << dialog->windowTitle().toStdString();
    ASSERT_NE(box->button(button), nullptr) << box->text().toStdString();
    box->button(button)->click();
  };
}

// Runs `act`, answering the dialogs that it opens in turn; every answer must be used.
inline void answering(std::deque<Answer> answers, const std::function<void()>& act) {
  const std::size_t expected = answers.size();
  ModalAnswerer answerer([&answers](QWidget* dialog) {
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected dialog \"" << dialog->windowTitle().toStdString() << '"';
      static_cast<QDialog*>(dialog)->reject();
      return;
    }
    const Answer answer = answers.front();
    answers.pop_front();
    answer(dialog);
  });
  act();
  EXPECT_EQ(static_cast<std::size_t>(answerer.dialogs_answered()), expected);
}

inline void EditorFixture::press(const char* keys, std::deque<Answer> answers) {
  QAction* entry = menu_entry_with_key(keys);
  ASSERT_NE(entry, nullptr) << "no window key " << keys;
  answering(std::move(answers), [entry] { entry->trigger(); });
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
