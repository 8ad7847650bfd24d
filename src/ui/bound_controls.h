#pragma once
// Controls tied to design settings. Each shows its cell's value when it is made and, on
// every change the user makes, writes the new value into the cell and only then runs
// `after_change` (the refresh). Construction runs nothing: the signals are connected
// after the initial value is in place. Every handler goes through guarded(), so a
// failing refresh is reported on standard error and the program goes on.

#include <QString>
#include <functional>
#include <string>

#include "render/bound_value.h"
#include "render/design_settings.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace zev::ui {

class ValueSlider;

using Action = std::function<void()>;

// `name` is the setting's field name; it names the slider and its failure reports.
ValueSlider* bound_slider(const std::string& name, render::BoundValue<int>& cell, int min, int max,
                          Action after_change);

QCheckBox* bound_check_box(const std::string& name, const QString& text,
                           render::BoundValue<bool>& cell, Action after_change);

// An option menu of the setting's entries. Choosing the entry already shown writes and
// refreshes as well.
QComboBox* bound_option_menu(const render::ChoiceSetting& setting,
                             render::BoundValue<std::string>& cell, Action after_change);

// A button that runs `command` when pressed.
QPushButton* command_button(const QString& text, Action command);

}  // namespace zev::ui
