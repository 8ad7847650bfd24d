/*
 * Ties the look of controls to the design through views registered on a ControlDisplay. The tests
 * at the top say whether a setting still has an effect; enable_while() turns such a test into the
 * enabled state and tooltip of a control, and show_colour_swatch() redraws a button's icon when
 * its colour field changes.
 */
#include "ui/design_views.h"

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QWidget>
#include <memory>

#include "ui/picture_files.h"

namespace zev::ui {

bool stripe_fill_counts(const render::DesignSettings& design) {
  return !stripe_picture_used(design);
}

bool shape_menu_counts(const render::DesignSettings& design) {
  return !picture_is_the_shape(design);
}

bool background_fill_counts(const render::DesignSettings& design) {
  return !background_picture_used(design);
}

void enable_while(ControlDisplay& display, QWidget* control, DesignTest counts,
                  const QString& why_not) {
  // The view keeps the bare pointer, so the control must exist whenever the views run.
  display.add_view([control, counts, why_not](const render::DesignSettings& design) {
    const bool on = counts(design);
    control->setEnabled(on);
    control->setToolTip(on ? QString() : why_not);
  });
}

QIcon colour_swatch(const QString& colour, int size) {
  QPixmap swatch(size, size);
  swatch.fill(QColor(colour));
  QPainter frame(&swatch);
  frame.setPen(QColor(64, 64, 64));
  // A one-pixel outline reaches one pixel beyond the given width: with size 16, a width of 15
  // covers pixels 0 to 15.
  frame.drawRect(0, 0, size - 1, size - 1);
  return QIcon(swatch);
}

void show_colour_swatch(ControlDisplay& display, QPushButton* button,
                        std::string render::DesignSettings::*field) {
  const int size = button->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, button);
  button->setIconSize(QSize(size, size));
  // The button takes the swatch's room from the start: the window's first size is
  // measured before the first view gives the swatch its colour.
  QPixmap blank(size, size);
  blank.fill(Qt::transparent);
  button->setIcon(QIcon(blank));
  // The colour last drawn, held by pointer so that the view can update it and copies of the view
  // share it; an unchanged colour costs no new icon.
  auto shown = std::make_shared<std::string>();
  display.add_view([button, field, size, shown](const render::DesignSettings& design) {
    const std::string& colour = design.*field;
    if (colour != *shown) {
      button->setIcon(colour_swatch(QString::fromStdString(colour), size));
      *shown = colour;
    }
  });
}

}  // namespace zev::ui
