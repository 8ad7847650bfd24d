// Files dropped on the window. A design file (".json") dropped anywhere opens, asking
// first when the design has unsaved changes; any other file dropped on a picture button
// goes to that button's picker as if chosen in its chooser. Whatever else is dragged is
// refused where it is, so the pointer shows where a drop would work. What a drop starts
// runs once the drop has been answered, so that its boxes never hold up the dragging
// program.

#include <QAbstractButton>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>

#include "ui/handler_guard.h"
#include "ui/image_preview_generator.h"
#include "ui/picture_files.h"

namespace zev::ui {
namespace {

// The one local file being dragged, in the system's separators; empty for anything else.
QString dragged_file(const QMimeData* data) {
  if (data == nullptr || data->urls().size() != 1 || !data->urls().front().isLocalFile()) {
    return {};
  }
  return QDir::toNativeSeparators(data->urls().front().toLocalFile());
}

bool is_design_file(const QString& path) {
  return QFileInfo(path).suffix().compare("json", Qt::CaseInsensitive) == 0;
}

// The text of the picture button at `pos` of `window`, or empty.
QString picture_button_at(QWidget* window, const QPoint& pos) {
  for (QWidget* w = window->childAt(pos); w != nullptr && w != window; w = w->parentWidget()) {
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      for (const PictureButton& picture : kPictureButtons) {
        if (button->text() == picture.text) {
          return button->text();
        }
      }
      return {};
    }
  }
  return {};
}

class WindowDrops : public QObject {
 public:
  WindowDrops(QWidget* window, ImagePreviewGenerator& editor)
      : QObject(window), window_(window), editor_(editor) {
    window->setAcceptDrops(true);
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_) {
      return false;
    }
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        answer(drag, static_cast<bool>(action_for(drag)));
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        std::function<void()> act = action_for(drop);
        answer(drop, static_cast<bool>(act));
        if (act) {
          QTimer::singleShot(0, window_, std::move(act));
        }
        return true;
      }
      default:
        return false;
    }
  }

 private:
  static void answer(QDropEvent* event, bool accepted) {
    if (accepted) {
      event->acceptProposedAction();
    } else {
      event->ignore();
    }
  }

  // What dropping here would do, or nothing.
  std::function<void()> action_for(const QDropEvent* event) {
    const QString file = dragged_file(event->mimeData());
    if (file.isEmpty()) {
      return {};
    }
    const std::string path = file.toStdString();
    if (is_design_file(file)) {
      return [this, path] {
        guarded_with_warning("Opening a design", window_, [&] {
          if (editor_.let_design_go("before opening another design")) {
            editor_.open_design_file(path);
          }
        });
      };
    }
    const QString button = picture_button_at(window_, event->position().toPoint());
    if (button.isEmpty()) {
      return {};
    }
    return [this, button, path] {
      guarded_with_warning("Using the dropped picture", window_,
                           [&] { editor_.drop_picture(button, path); });
    };
  }

  QWidget* window_;
  ImagePreviewGenerator& editor_;
};

}  // namespace

void ImagePreviewGenerator::accept_drops() {
  new WindowDrops(root_, *this);
}

}  // namespace zev::ui
