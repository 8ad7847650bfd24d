// The control panel: seven titled groups on the grid of the controls container, then
// their controls group by group, each group's in the order of its rows.

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <cassert>

#include "render/design_settings.h"
#include "ui/bound_controls.h"
#include "ui/design_views.h"
#include "ui/image_preview_generator.h"
#include "ui/layout.h"
#include "ui/picture_files.h"
#include "ui/text_label.h"
#include "ui/value_slider.h"

namespace zev::ui {
namespace {

using render::DesignSettings;

// kGroupMargin goes into the cell of each group box on the outer grid, kGroupInnerMargin into the
// grid inside the box.
constexpr int kGroupMargin = 10;
constexpr int kGroupInnerMargin = 10;
// Given to each control of the four groups in the lower row; the three upper groups pass 0
// instead.
constexpr int kLowerGroupControlMargin = 5;

// Titles of the boxes that tell why a button's action failed. A colour that was picked
// fails only in the refresh that follows.
const char* const kPreviewsNotDrawn = "Previews Not Drawn";
// Used by the five buttons that choose a picture or a texture.
const char* const kPictureNotShown = "Cannot Open Picture";

const char* const kCreateSetNote =
    "This will create an image set \nfor creating the mod. \nGo to ZEV Set Widget to create "
    "\ncomplete mod.";
const char* const kSetWidgetNote =
    "There are 67 in game \nZEV to choose from here. \nOr if you put an image set into "
    "\n\\images\\insignia\\, \nthe widget will add them to the list \nand be created as a "
    "mod.\n Mod will be prefixed with ZEV-";

// Finds a setting's table entry by comparing member pointers, so that a control's name, range or
// entries come from the table and are not repeated in the panel. The search is linear, which
// matters little as it runs once for each control while the panel is built. The result refers into
// the table, so the table must outlive it.
template <typename Table, typename Field>
const auto& setting_of(const Table& table, Field field) {
  for (const auto& setting : table) {
    if (setting.field == field) {
      return setting;
    }
  }
  // With assertions off, a field without an entry gets the table's first one: its control would
  // carry that setting's name and limits while still writing its own cell. A new field therefore
  // needs its table entry before it gets a control here.
  assert(false && "every bound field is in its settings table");
  return table.front();
}

// Makes an empty titled box with a grid of its own and puts it on the outer grid. GroupFiller
// depends on that inner grid, so a group has to come from here before it can be filled. `name`
// becomes the object name and `title` is the text the user sees.
QGroupBox* add_group(QGridLayout* frames, const char* name, const char* title, int row, int column,
                     Align align) {
  auto* group = new QGroupBox(title);
  group->setObjectName(name);
  make_grid(group, kGroupInnerMargin);
  add_to_grid(frames, group,
              {.row = row, .column = column, .margin = kGroupMargin, .align = align});
  return group;
}

// What the controls of every group are tied to.
struct Bindings {
  // The controls keep references to cells inside this design, so it has to outlive them, not just
  // the Bindings.
  DesignSettings& design;
  ControlDisplay& display;
  // Handed to each bound control as a copy, so the controls go on working after the Bindings is
  // gone.
  ChangeAction changed;
  // Takes the name of a colour setting from its table, not the colour itself.
  std::function<void(const std::string& color_var)> choose_color;
};

// Puts the controls of one group on its grid, each with the group's control margin.
class GroupFiller {
 public:
  // The cast is unchecked: `group` must already have a QGridLayout, as those from add_group do.
  GroupFiller(const Bindings& bindings, QGroupBox* group, int control_margin)
      : bindings_(bindings),
        grid_(static_cast<QGridLayout*>(group->layout())),
        margin_(control_margin) {}

  void label(const char* text, Cell cell) { place(new TextLabel(text), cell); }

  // The member pointer serves twice: setting_of matches it to the table entry that gives the name,
  // min and max, and `design.*field` reaches the cell that the slider shows and writes. The check
  // box and the option menu work the same way with their own tables.
  ValueSlider* slider(render::BoundValue<int> DesignSettings::*field, Cell cell) {
    const auto& setting = setting_of(render::int_settings, field);
    return place(bound_slider(std::string(setting.name), bindings_.design.*field, setting.min,
                              setting.max, bindings_.display, bindings_.changed),
                 cell);
  }

  QCheckBox* check_box(const char* text, render::BoundValue<bool> DesignSettings::*field,
                       Cell cell) {
    // The table supplies only the name, used for the object name and failure reports; the visible
    // text is the caller's.
    const auto& setting = setting_of(render::bool_settings, field);
    return place(bound_check_box(std::string(setting.name), text, bindings_.design.*field,
                                 bindings_.display, bindings_.changed),
                 cell);
  }

  QComboBox* option_menu(render::BoundValue<std::string> DesignSettings::*field, Cell cell) {
    // The whole entry is passed on, because the menu needs the list of choices as well as the
    // name.
    const auto& setting = setting_of(render::choice_settings, field);
    return place(
        bound_option_menu(setting, bindings_.design.*field, bindings_.display, bindings_.changed),
        cell);
  }

  // `failure_title` names what did not happen when the command fails.
  QPushButton* button(const char* text, Action command, const char* failure_title, Cell cell) {
    return place(command_button(text, std::move(command), failure_title), cell);
  }

  // A button that picks the colour in `field` and shows a swatch of it.
  QPushButton* colour_button(const char* text, std::string DesignSettings::*field, Cell cell) {
    // Colours are plain strings in the design, not bound cells, so the button writes nothing
    // itself. It hands the setting's name to choose_color.
    const std::string color_var(setting_of(render::colour_settings, field).name);
    // The handler owns copies of the callback and the name, since `bindings_` refers to a local of
    // build_control_panel that no longer exists when the user clicks.
    QPushButton* control = button(
        text, [choose = bindings_.choose_color, color_var] { choose(color_var); },
        kPreviewsNotDrawn, cell);
    // No cell display covers a plain string, so the swatch is given the ControlDisplay and the
    // field to follow the colour by.
    show_colour_swatch(bindings_.display, control, field);
    return control;
  }

 private:
  // Each control of a group passes through here on its way to the grid. It comes back with its own
  // type, so that callers can go on to tie it to a condition, a tooltip or the Tab order.
  template <typename Control>
  Control* place(Control* control, Cell cell) {
    // Replaces whatever margin the cell carried, so callers give only position, alignment and
    // span.
    cell.margin = margin_;
    add_to_grid(grid_, control, cell);
    return control;
  }

  // A reference, so the Bindings must outlive the filler; build_control_panel declares it before
  // the first one.
  const Bindings& bindings_;
  QGridLayout* grid_;
  int margin_;
};

}  // namespace

// Builds the panel in two passes: first the empty group boxes on the outer grid, then their
// contents through one GroupFiller for each group. Controls are created in the order of the calls,
// and the Tab order follows from that, so moving a call can change how the keyboard walks the
// panel even when its cell stays the same.
void ImagePreviewGenerator::build_control_panel(QWidget* controls_frame) {
  using enum Align;
  QGridLayout* frames = make_grid(controls_frame, 0);
  keep_natural_size(frames);
  QGroupBox* stripe_frame = add_group(frames, "stripe_frame", "Stripe Settings", 0, 0, Top);
  QGroupBox* shape_frame = add_group(frames, "shape_frame", "Shape Settings", 0, 1, Top);
  QGroupBox* bg_frame = add_group(frames, "bg_frame", "Background Settings", 0, 2, Top);
  QGroupBox* dirt_frame = add_group(frames, "dirt_frame", "Dirt Settings", 1, 0, TopLeft);
  QGroupBox* wear_frame = add_group(frames, "wear_frame", "Wear Settings", 1, 1, TopLeft);
  QGroupBox* create_mod_frame = add_group(frames, "create_mod_frame", "Create Set", 1, 2, Top);
  // Alone in column 3: the upper row ends at column 2.
  QGroupBox* run_frame = add_group(frames, "run_frame", "Create ZEV from Set's", 1, 3, Top);

  // The values are matched to the members by position. The two callbacks have the same function
  // type, so swapping them would still compile, but a slider would then call choose_color with a
  // gesture and a colour button would report its setting's name as one.
  const Bindings bindings{design_, control_display_,
                          [this](const std::string& gesture) { design_changed(gesture); },
                          [this](const std::string& color_var) { choose_color(color_var); }};
  GroupFiller stripe(bindings, stripe_frame, 0);
  // A label belongs in column 0 with its control beside it in column 1: name_controls reads the
  // pairs that way, so "Stripe Height:" here names the slider on the next line "Stripe Height".
  stripe.label("Stripe Height:", {.row = 0, .column = 0, .align = Left});
  stripe.slider(&DesignSettings::stripe_height, {.row = 0, .column = 1, .align = Right});
  stripe.label("Stripe Width:", {.row = 1, .column = 0, .align = Left});
  stripe.slider(&DesignSettings::stripe_width, {.row = 1, .column = 1, .align = Right});
  // This pointer and the next two are kept for the loop at the end of the group.
  QWidget* stripe_colour = stripe.colour_button("Stripe Color", &DesignSettings::stripe_color,
                                                {.row = 2, .column = 0, .align = Left});
  QWidget* stripe_border_colour =
      stripe.colour_button("Stripe Border Color", &DesignSettings::stripe_border_color,
                           {.row = 2, .column = 1, .align = Right});
  stripe.label("Stripe Border Size:", {.row = 3, .column = 0, .align = Left});
  QWidget* stripe_border_size =
      stripe.slider(&DesignSettings::stripe_border_size, {.row = 3, .column = 1, .align = Right});
  show_picture_in_tooltip(stripe.button("Stripe Image", [this] { choose_stripe_image(); },
                                        kPictureNotShown, {.row = 4, .column = 0, .align = Left}),
                          design_.stripe_image_path);
  stripe.check_box("Use Stripe Image", &DesignSettings::use_stripe_image,
                   {.row = 4, .column = 1, .align = Left});
  // The height and width sliders are left out, so using a picture does not disable them.
  for (QWidget* drawn_stripe : {stripe_colour, stripe_border_colour, stripe_border_size}) {
    enable_while(control_display_, drawn_stripe, stripe_fill_counts,
                 "No effect while the stripe picture is used (\"Use Stripe Image\").");
  }

  GroupFiller shape(bindings, shape_frame, 0);
  shape.label("Shape:", {.row = 0, .column = 0, .align = Left});
  // The menu is kept as well, because a picture used as the shape takes the place of the chosen
  // one.
  QWidget* shape_menu =
      shape.option_menu(&DesignSettings::shape_type, {.row = 0, .column = 1, .align = Right});
  shape.label("Shape Size:", {.row = 1, .column = 0, .align = Left});
  shape.slider(&DesignSettings::shape_size, {.row = 1, .column = 1, .align = Right});
  QWidget* shape_colour = shape.colour_button("Shape Color", &DesignSettings::shape_color,
                                              {.row = 2, .column = 0, .align = Left});
  QWidget* shape_border_colour =
      shape.colour_button("Shape Border Color", &DesignSettings::shape_border_color,
                          {.row = 2, .column = 1, .align = Right});
  shape.label("Shape Border Size:", {.row = 3, .column = 0, .align = Left});
  QWidget* shape_border_size =
      shape.slider(&DesignSettings::shape_border_size, {.row = 3, .column = 1, .align = Right});
  show_picture_in_tooltip(shape.button("Shape Image", [this] { choose_shape_image(); },
                                       kPictureNotShown, {.row = 4, .column = 0, .align = Left}),
                          design_.shape_image_path);
  shape.check_box("Retain Aspect Ratio", &DesignSettings::retain_aspect_ratio,
                  {.row = 5, .column = 1, .align = Right});
  // Spans columns 1 and 2; nothing else in this group uses column 2.
  shape.check_box("Use Image as Shape", &DesignSettings::enable_image,
                  {.row = 4, .column = 1, .align = Left, .column_span = 2});
  // The shape size slider and the aspect ratio box are not in the list and stay enabled with a
  // picture.
  for (QWidget* drawn_shape : {shape_menu, shape_colour, shape_border_colour, shape_border_size}) {
    enable_while(control_display_, drawn_shape, shape_menu_counts,
                 "No effect while the shape picture is used (\"Use Image as Shape\").");
  }

  GroupFiller bg(bindings, bg_frame, 0);
  // This group has no labels: its buttons and check boxes carry their own text, so name_controls
  // finds nothing to name in its rows.
  QWidget* bg_colour = bg.colour_button("Background Color", &DesignSettings::bg_color,
                                        {.row = 0, .column = 0, .align = Left});
  QWidget* transparent =
      bg.check_box("Use Transparent Background", &DesignSettings::use_transparent_bg,
                   {.row = 1, .column = 0, .align = Right});
  // Only the colour and the transparency box depend on the fill; the picture button and its check
  // box must stay usable, or the user could not switch the picture off again.
  for (QWidget* filled_background : {bg_colour, transparent}) {
    enable_while(control_display_, filled_background, background_fill_counts,
                 "No effect while the background picture is used (\"Use Background Image\").");
  }
  show_picture_in_tooltip(bg.button("Background Image", [this] { choose_bg_image(); },
                                    kPictureNotShown, {.row = 2, .column = 0, .align = Left}),
                          design_.bg_image_path);
  bg.check_box("Use Background Image", &DesignSettings::use_bg_image,
               {.row = 3, .column = 0, .align = Left});

  // From here on the groups use the wider control margin.
  GroupFiller dirt(bindings, dirt_frame, kLowerGroupControlMargin);
  dirt.label("Dirt Intensity:", {.row = 0, .column = 0, .align = Left});
  dirt.slider(&DesignSettings::dirt_intensity, {.row = 0, .column = 1, .align = Right});
  show_picture_in_tooltip(dirt.button("Dirt Texture", [this] { choose_texture_image(); },
                                      kPictureNotShown, {.row = 1, .column = 0, .align = Left}),
                          design_.texture_image_path);
  dirt.check_box("Apply Dirt Effect", &DesignSettings::apply_dirt_effect,
                 {.row = 2, .column = 0, .align = Left});

  // The same three rows as the dirt group: label and slider, texture button, then the check box
  // that turns the effect on.
  GroupFiller wear(bindings, wear_frame, kLowerGroupControlMargin);
  wear.label("Wear Intensity:", {.row = 0, .column = 0, .align = Left});
  wear.slider(&DesignSettings::wear_intensity, {.row = 0, .column = 1, .align = Right});
  show_picture_in_tooltip(wear.button("Wear Texture", [this] { choose_wear_texture(); },
                                      kPictureNotShown, {.row = 1, .column = 0, .align = Left}),
                          design_.wear_texture_path);
  wear.check_box("Apply Wear Effect", &DesignSettings::apply_wear_effect_var,
                 {.row = 2, .column = 0, .align = Left});

  GroupFiller run(bindings, run_frame, kLowerGroupControlMargin);
  run.label(kSetWidgetNote, {.row = 0, .column = 0, .align = Centre});
  // Kept, like create_set below, only to set the Tab order once both buttons exist.
  QPushButton* set_widget =
      run.button("ZEV Set Widget", [this] { run_insignia_script(); }, "Set Widget Not Started",
                 {.row = 1, .column = 0, .align = Centre});

  GroupFiller create_mod_group(bindings, create_mod_frame, kLowerGroupControlMargin);
  create_mod_group.label(kCreateSetNote, {.row = 0, .column = 0, .align = Centre});
  // If create_mod throws, the warning box carries the title "Set Not Created".
  QPushButton* create_set =
      create_mod_group.button("Create Set", [this] { create_mod(); }, "Set Not Created",
                              {.row = 1, .column = 0, .align = Centre});

  // Tab goes group by group, left to right, as the panel reads; the set widget's group
  // is filled before its left neighbour, which would otherwise put it first.
  QWidget::setTabOrder(create_set, set_widget);
}

}  // namespace zev::ui
