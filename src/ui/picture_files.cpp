#include "ui/picture_files.h"

#include <QAbstractButton>
#include <QEvent>
#include <QObject>
#include <filesystem>

#include "platform/platform.h"

namespace zev::ui {
namespace {

// A path counts, as for the render, when it is not empty and names something that exists.
bool exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(platform::path_from_utf8(path), error);
}

class TooltipUpdater : public QObject {
 public:
  TooltipUpdater(QAbstractButton* button, const std::string& path)
      : QObject(button), button_(button), path_(path) {
    button->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ToolTip) {
      button_->setToolTip(picture_tooltip(path_));
    }
    return false;
  }

 private:
  QAbstractButton* button_;
  const std::string& path_;
};

}  // namespace

QString picture_tooltip(const std::string& path) {
  if (path.empty()) {
    return "No picture chosen.";
  }
  const QString shown = "Picture: " + QString::fromStdString(path);
  if (!exists(path)) {
    return shown + "\nThis file is missing: the design goes on without it.";
  }
  return shown;
}

void show_picture_in_tooltip(QAbstractButton* button, const std::string& path) {
  new TooltipUpdater(button, path);
  button->setToolTip(picture_tooltip(path));
}

std::vector<std::string> missing_pictures(const render::DesignSettings& design) {
  std::vector<std::string> missing;
  for (const PictureButton& picture : kPictureButtons) {
    const std::string& path = design.*picture.field;
    if (!path.empty() && !exists(path)) {
      missing.push_back(std::string(picture.text) + ": " + path);
    }
  }
  return missing;
}

}  // namespace zev::ui
