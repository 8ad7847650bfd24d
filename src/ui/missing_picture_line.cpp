#include "ui/missing_picture_line.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <string>
#include <vector>

#include "ui/picture_files.h"
#include "ui/preview_canvas.h"

namespace zev::ui {
namespace {

constexpr int kIconSpacing = 6;

QString line_for(const std::vector<PictureButton>& missing, const render::DesignSettings& design) {
  QString names;
  for (const PictureButton& picture : missing) {
    names += (names.isEmpty() ? "" : ", ") + QString::fromStdString(named_picture(picture, design));
  }
  return missing.size() == 1 ? "Missing picture: " + names + ". The design goes on without it."
                             : "Missing pictures: " + names + ". The design goes on without them.";
}

}  // namespace

MissingPictureLine::MissingPictureLine(QWidget* parent)
    : QWidget(parent), icon_(new QLabel), text_(new QLabel) {
  setObjectName("missing_pictures");
  setFixedWidth(PreviewCanvas::kWidth);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kIconSpacing);
  const int icon_size = style()->pixelMetric(QStyle::PM_SmallIconSize);
  icon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(icon_size));
  icon_->setAlignment(Qt::AlignTop);
  // A path is never taken for markup, and a long one wraps instead of widening the window.
  text_->setTextFormat(Qt::PlainText);
  text_->setWordWrap(true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Selectable, the text takes the focus on a click: a screen reader names it while it is
  // empty too, and reads the line as its description.
  text_->setAccessibleName("Missing pictures");
  row->addWidget(icon_, 0);
  row->addWidget(text_, 1);
  hide();
}

void MissingPictureLine::show_for(const render::DesignSettings& design) {
  const std::vector<PictureButton> missing = missing_used_pictures(design);
  if (missing.empty()) {
    text_->clear();
    text_->setAccessibleDescription({});
    hide();
    return;
  }
  text_->setText(line_for(missing, design));
  text_->setAccessibleDescription(text_->text());
  // The window's layout asks a wrapped text for no more than one line's height: it gets
  // the height that its lines take at the width it has.
  text_->setFixedHeight(
      text_->heightForWidth(PreviewCanvas::kWidth - icon_->sizeHint().width() - kIconSpacing));
  show();
}

QString MissingPictureLine::text() const {
  return text_->text();
}

void add_missing_picture_line(QGridLayout* grid, int row, ControlDisplay& display) {
  auto* line = new MissingPictureLine;
  // The canvas's own margin lies above it; the same below it, to the window's edge.
  line->setContentsMargins(0, 0, 0, 10);
  grid->addWidget(line, row, 0, Qt::AlignHCenter | Qt::AlignTop);
  display.add_view([line](const render::DesignSettings& design) { line->show_for(design); });
}

}  // namespace zev::ui
