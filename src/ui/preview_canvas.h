#pragma once
// The 798 x 256 preview canvas: three previews side by side at x = 0, 266 and 532.
// Transparent pixels show the canvas background; half-transparent ones blend over it.
// After a failed refresh the canvas shows, in place of the previews, why they are missing.

#include <QImage>
#include <QString>
#include <QWidget>
#include <array>

#include "render/raster.h"

class QPainter;

namespace zev::ui {

using PreviewImages = std::array<QImage, 3>;

// An on-screen copy of an insignia image that keeps its alpha (straight, not premultiplied).
QImage to_displayable(const render::Raster& image);

class PreviewCanvas : public QWidget {
 public:
  static constexpr int kWidth = 798;
  static constexpr int kHeight = 256;
  static constexpr std::array<int, 3> kSlotLeft{0, 266, 532};

  explicit PreviewCanvas(QWidget* parent = nullptr);

  // Removes the previews from view; the last ones stay held until replaced.
  void clear();
  // Shows the previews of the column counts 1, 2 and 3 in place of the held ones, and
  // takes away a failure shown before.
  void show_previews(PreviewImages images);
  // Shows `message` where the previews would be, until show_previews() runs.
  void show_failure(const QString& message);

  bool showing() const { return showing_; }
  const PreviewImages& images() const { return images_; }
  const QString& failure() const { return failure_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void paint_failure(QPainter& painter) const;

  PreviewImages images_;
  PreviewImages shown_;  // the previews blended over shown_over_, made when painted
  QRgb shown_over_ = 0;
  bool showing_ = false;
  QString failure_;
};

}  // namespace zev::ui
