#pragma once
// A fixed text of one or more lines. It breaks only at its line breaks, and each line
// is centred on the widest one. Spaces at either end of a line are part of it and count
// when the lines are centred (a plain QLabel drops trailing spaces from that measure).

#include <QString>
#include <QStringList>
#include <QWidget>

namespace zev::ui {

class TextLabel : public QWidget {
 public:
  explicit TextLabel(const QString& text, QWidget* parent = nullptr);

  const QString& text() const { return text_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QString text_;
  QStringList lines_;
};

}  // namespace zev::ui
