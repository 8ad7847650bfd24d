#pragma once
// What the controls show of the design beyond their own values: a control whose setting
// a picture in use takes the place of has no effect, so it is disabled, with a tooltip
// that says why, and enabled again the moment it counts; each colour button shows a swatch of its
// colour. Both are views of the ControlDisplay, shown again before every refresh.

#include <QIcon>
#include <QString>
#include <string>

#include "render/design_settings.h"
#include "ui/bound_controls.h"

class QPushButton;
class QWidget;

namespace zev::ui {

using DesignTest = bool (*)(const render::DesignSettings& design);

// The stripe's colours and border size count while no stripe picture is used.
bool stripe_fill_counts(const render::DesignSettings& design);

// The shape menu and the drawn shape's colours and border count while no picture is the
// shape.
bool shape_menu_counts(const render::DesignSettings& design);

// The background colour and "Use Transparent Background" count while no background
// picture is used.
bool background_fill_counts(const render::DesignSettings& design);

// Keeps `control` enabled while `counts` holds for the design; while it does not, the
// control is disabled and its tooltip is `why_not`.
void enable_while(ControlDisplay& display, QWidget* control, DesignTest counts,
                  const QString& why_not);

// Keeps a swatch of the colour in `field` on `button`.
void show_colour_swatch(ControlDisplay& display, QPushButton* button,
                        std::string render::DesignSettings::*field);

// The swatch for a colour string: a square of the colour in a thin dark frame.
QIcon colour_swatch(const QString& colour, int size);

}  // namespace zev::ui
