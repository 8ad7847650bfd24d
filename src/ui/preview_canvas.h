#pragma once
// The 798 x 256 preview canvas: three previews side by side at x = 0, 266 and 532.
// Transparent pixels show the canvas background; half-transparent ones blend over it.
// With the checkerboard on (View menu), each preview blends over a light checkerboard
// instead and has a one-pixel frame just outside its 256 x 256 square; the widget has a
// rim of one pixel around the drawing area for the frames of its edges, so that the
// drawing area keeps its place. After a failed refresh the canvas shows, in place of the
// previews, why they are missing. For screen readers each preview is named by its stripe
// count, and the canvas carries its message as its accessible name and description.

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>
#include <utility>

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
  static constexpr int kSlotSize = 256;
  static constexpr int kRim = 1;
  static constexpr int kCheckerSquare = 8;
  static constexpr QRgb kCheckerLight = 0xFFFFFFFF;
  static constexpr QRgb kCheckerDark = 0xFFD6D6D6;
  static constexpr QRgb kFrame = 0xFF7A7A7A;

  // Where the 798 x 256 drawing area lies in the widget.
  static QRect drawing_area() { return {kRim, kRim, kWidth, kHeight}; }

  explicit PreviewCanvas(QWidget* parent = nullptr);

  // Removes the previews from view; the last ones stay held until replaced.
  void clear();
  // Shows the previews of the column counts 1, 2 and 3 in place of the held ones, and
  // takes away a failure shown before.
  void show_previews(PreviewImages images);
  // Shows `message` where the previews would be, until show_previews() runs.
  void show_failure(const QString& message);
  void show_checkerboard(bool shown);

  bool showing() const { return showing_; }
  bool checkerboard() const { return checkerboard_; }
  const PreviewImages& images() const { return images_; }
  const QString& failure() const { return failure_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void paint_failure(QPainter& painter) const;
  void paint_frames(QPainter& painter) const;
  // What the previews blend over: the background colour, or the checkerboard.
  QImage backdrop() const;
  void show_slots(bool shown);

  PreviewImages images_;
  PreviewImages shown_;  // the previews blended over shown_over_, made when painted
  QImage shown_over_;    // the backdrop, made again only when its look changes
  std::optional<std::pair<bool, QRgb>> shown_look_;  // checkerboard, background colour
  bool showing_ = false;
  bool checkerboard_ = false;
  QString failure_;
  std::array<QWidget*, 3> slots_{};  // empty children that name the previews
};

}  // namespace zev::ui
