/*
 * Makes controls whose Qt signals write a setting's cell and then run a callback, and push buttons
 * that run a command. For each cell, a closure stored in the ControlDisplay goes the other way and
 * copies the cell back into its control. Those closures hold the cell by reference and the control
 * by plain pointer, so show_cells() must not run once either is gone.
 */
#include "ui/bound_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <cassert>
#include <memory>

#include "render/design_settings.h"
#include "ui/handler_guard.h"
#include "ui/value_slider.h"

namespace zev::ui {
namespace {

std::string change_of(const std::string& name) {
  return "Changing " + name;
}

void show_option(QComboBox* control, const std::string& text) {
  // The match is exact and case-sensitive. Text that is no entry gives -1, which stops at the
  // assertion or, with assertions off, leaves the menu with nothing selected.
  const int shown = control->findText(QString::fromStdString(text));
  assert(shown >= 0 && "a choice setting holds one of its entries");
  control->setCurrentIndex(shown);
}

}  // namespace

void ControlDisplay::show_cells() const {
  for (const Action& show_cell : controls_) {
    show_cell();
  }
}

void ControlDisplay::show_views(const render::DesignSettings& design) const {
  for (const DesignView& view : views_) {
    view(design);
  }
}

ValueSlider* bound_slider(const std::string& name, render::BoundValue<int>& cell, int min, int max,
                          ControlDisplay& display, ChangeAction after_change) {
  auto* control = new ValueSlider(min, max, cell.get());
  control->setObjectName(QString::fromStdString(name));
  display.add([control, &cell] { control->show_value(cell.get()); });
  // Every press of the handle starts a new drag, and so a new gesture.
  auto drags = std::make_shared<int>(0);
  // The counter is shared because both handlers outlive this function: this one raises it, the
  // next one reads it.
  QObject::connect(control->slider(), &QSlider::sliderPressed, control, [drags] { ++*drags; });
  QObject::connect(control->slider(), &QSlider::valueChanged, control,
                   [control, drags, &cell, after = std::move(after_change), name](int value) {
                     // For a slider named "size", the first drag reports "size drag 1" throughout
                     // and the second "size drag 2". A change made while the handle is not held,
                     // by key or by wheel, reports "size keys".
                     const std::string gesture = control->slider()->isSliderDown()
                                                     ? name + " drag " + std::to_string(*drags)
                                                     : name + " keys";
                     guarded(change_of(name), [&] {
                       cell.set(value);
                       after(gesture);
                     });
                   });
  return control;
}

QCheckBox* bound_check_box(const std::string& name, const QString& text,
                           render::BoundValue<bool>& cell, ControlDisplay& display,
                           ChangeAction after_change) {
  auto* control = new QCheckBox(text);
  control->setObjectName(QString::fromStdString(name));
  control->setChecked(cell.get());
  display.add([control, &cell] {
    // setChecked emits toggled when the state differs; unblocked, the handler below would write
    // the cell and run after_change as if the user had clicked.
    const QSignalBlocker quiet(control);
    control->setChecked(cell.get());
  });
  QObject::connect(control, &QCheckBox::toggled, control,
                   [&cell, after = std::move(after_change), what = change_of(name)](bool on) {
                     guarded(what, [&] {
                       cell.set(on);
                       // The empty gesture keeps two toggles in a row from counting as one run of
                       // changes.
                       after({});
                     });
                   });
  return control;
}

QComboBox* bound_option_menu(const render::ChoiceSetting& setting,
                             render::BoundValue<std::string>& cell, ControlDisplay& display,
                             ChangeAction after_change) {
  auto* control = new QComboBox;
  const std::string name(setting.name);
  control->setObjectName(QString::fromStdString(name));
  for (std::string_view option : setting.entries) {
    // A string_view need not end in a null character, so the length is passed along.
    control->addItem(QString::fromUtf8(option.data(), static_cast<qsizetype>(option.size())));
  }
  show_option(control, cell.get());
  display.add([control, &cell] {
    const QSignalBlocker quiet(control);
    show_option(control, cell.get());
  });
  // activated, unlike currentIndexChanged, also fires when the shown entry is chosen again.
  QObject::connect(
      control, &QComboBox::textActivated, control,
      [&cell, after = std::move(after_change), what = change_of(name)](const QString& chosen) {
        guarded(what, [&] {
          cell.set(chosen.toStdString());
          after({});
        });
      });
  return control;
}

QPushButton* command_button(const QString& text, Action command, const QString& failure_title) {
  auto* button = new QPushButton(text);
  // In a QDialog, Enter can press an auto-default button that the user did not aim at.
  button->setAutoDefault(false);
  QObject::connect(
      button, &QPushButton::clicked, button,
      [button, command = std::move(command), what = "Button \"" + text.toStdString() + "\"",
       title = failure_title.toStdString()] {
        // The window is looked up at the click: at this point the button has no parent yet and
        // would be its own window.
        guarded_with_warning(what, title, button->window(), command);
      });
  return button;
}

}  // namespace zev::ui
