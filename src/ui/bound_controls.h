#pragma once
// Controls tied to design settings. Each shows its cell's value when it is made and, on
// every change the user makes, writes the new value into the cell and only then runs
// `after_change` (which records the change and refreshes). Construction runs nothing: the
// signals are connected after the initial value is in place. Every handler goes through
// guarded(), so a failing refresh is reported on standard error and the program goes on.
// When the design is replaced as a whole (undo, redo, an opened file, a reset), a
// ControlDisplay shows the cells' values in their controls again without running any
// action.

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "render/bound_value.h"
#include "render/design_settings.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace zev::ui {

class ValueSlider;

using Action = std::function<void()>;

// Runs after a control wrote its cell. Changes that carry the same non-empty `gesture`
// belong together: one drag of a slider, or a run of key presses on one slider.
using ChangeAction = std::function<void(const std::string& gesture)>;

// Shows something of the design that no control writes, such as whether a control has
// any effect in it or the colour that a button picks.
using DesignView = std::function<void(const render::DesignSettings& design)>;

// Every bound control, able to show its cell's current value again, and every view of
// the design as a whole.
class ControlDisplay {
 public:
  void add(Action show_cell) { controls_.push_back(std::move(show_cell)); }
  // Shows every cell's value in its control; no control runs its action.
  void show_cells() const;

  void add_view(DesignView view) { views_.push_back(std::move(view)); }
  // Shows `design` in every view; runs before each refresh.
  void show_views(const render::DesignSettings& design) const;

 private:
  std::vector<Action> controls_;
  std::vector<DesignView> views_;
};

// `name` is the setting's field name; it names the slider and its failure reports.
ValueSlider* bound_slider(const std::string& name, render::BoundValue<int>& cell, int min, int max,
                          ControlDisplay& display, ChangeAction after_change);

QCheckBox* bound_check_box(const std::string& name, const QString& text,
                           render::BoundValue<bool>& cell, ControlDisplay& display,
                           ChangeAction after_change);

// An option menu of the setting's entries. Choosing the entry already shown writes and
// runs `after_change` as well.
QComboBox* bound_option_menu(const render::ChoiceSetting& setting,
                             render::BoundValue<std::string>& cell, ControlDisplay& display,
                             ChangeAction after_change);

// A button that runs `command` when pressed; a failure of it is shown in a warning box
// titled `failure_title`, which names what did not happen ("Set Not Created").
QPushButton* command_button(const QString& text, Action command, const QString& failure_title);

}  // namespace zev::ui
