/*
 * Every answer about a picture rests on picture_counts(), which asks the platform anew on each
 * call; no answer is kept here, so two calls can differ when a file comes or goes between them.
 * The two list functions walk kPictureButtons and reach the design through its member pointers, so
 * their results come in the table's order. A tooltip is written by an event filter just before Qt
 * shows it.
 */
#include "ui/picture_files.h"

#include <QAbstractButton>
#include <QEvent>
#include <QObject>

#include "base/in_quotes.h"
#include "platform/platform.h"

namespace zev::ui {
namespace {

class TooltipUpdater : public QObject {
 public:
  // The button is the QObject parent, so Qt deletes the updater together with it.
  TooltipUpdater(QAbstractButton* button, const std::string& path)
      : QObject(button), button_(button), path_(path) {
    button->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ToolTip) {
      button_->setToolTip(picture_tooltip(path_));
    }
    // False passes the event on to the button, which then shows the text just set; true would
    // swallow the tooltip.
    return false;
  }

 private:
  QAbstractButton* button_;
  // A reference, not a copy, so a path chosen later is seen at the next tooltip without another
  // call.
  const std::string& path_;
};

}  // namespace

bool picture_counts(const std::string& path) {
  return !path.empty() && platform::names_something(path);
}

bool stripe_picture_used(const render::DesignSettings& design) {
  return design.use_stripe_image.get() && picture_counts(design.stripe_image_path);
}

bool picture_is_the_shape(const render::DesignSettings& design) {
  return design.enable_image.get() && picture_counts(design.shape_image_path);
}

bool background_picture_used(const render::DesignSettings& design) {
  return design.use_bg_image.get() && picture_counts(design.bg_image_path);
}

QString picture_tooltip(const std::string& path) {
  if (path.empty()) {
    return "No picture chosen.";
  }
  const QString shown = "Picture: " + QString::fromStdString(path);
  if (!picture_counts(path)) {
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
    // An empty field means that no picture was chosen; picture_counts() is false for it too, so it
    // is ruled out first.
    if (!path.empty() && !picture_counts(path)) {
      missing.push_back(std::string(picture.text) + ": " + path);
    }
  }
  return missing;
}

std::string named_picture(const PictureButton& picture, const render::DesignSettings& design) {
  return std::string(picture.text) + " " + in_quotes(design.*picture.field);
}

std::vector<PictureButton> missing_used_pictures(const render::DesignSettings& design) {
  std::vector<PictureButton> missing;
  for (const PictureButton& picture : kPictureButtons) {
    const std::string& path = design.*picture.field;
    // A missing picture whose box is unticked is left out here, though missing_pictures() still
    // lists it.
    if ((design.*picture.used).get() && !path.empty() && !picture_counts(path)) {
      missing.push_back(picture);
    }
  }
  return missing;
}

}  // namespace zev::ui
