// The control panel: every control shows its setting's default at start, writes its
// setting on a change and refreshes the previews, reaches the ends of its range, and
// sits on the panel's grid where the layout rules put it.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <numeric>
#include <vector>

#include "support/stand_in_python.h"
#include "ui/layout.h"
#include "ui/panel_driver.h"
#include "ui/text_label.h"

namespace zev::test {
namespace {

using ui::Align;
using ui::TextLabel;
using ui::ValueSlider;

// label() compares whole strings, so this must match the panel's note character for character,
// including the space before each line break. Its three breaks make four lines, the count behind
// the note's expected height.
const QString kCreateSetNote =
    "This will create an image set \nfor creating the mod. \nGo to ZEV Set Widget to create "
    "\ncomplete mod.";
// Six breaks make seven lines. The last line begins with a space that belongs to the text.
const QString kSetWidgetNote =
    "There are 67 in game \nZEV to choose from here. \nOr if you put an image set into "
    "\n\\images\\insignia\\, \nthe widget will add them to the list \nand be created as a "
    "mod.\n Mod will be prefixed with ZEV-";

class ControlPanel : public EditorFixture {
 protected:
  // Returns the first label whose whole text equals the argument; one missing space is enough to
  // miss it. A miss records a failure without ending the test, since ADD_FAILURE does not return,
  // and then gives null.
  TextLabel* label(const QString& text) {
    for (TextLabel* candidate : widgets_of<TextLabel>(root())) {
      if (candidate->text() == text) {
        return candidate;
      }
    }
    ADD_FAILURE() << "no label \"" << text.toStdString() << '"';
    return nullptr;
  }
  QGroupBox* group(const char* name) {
    auto* found = root()->findChild<QGroupBox*>(name);
    EXPECT_NE(found, nullptr) << "no group " << name;
    return found;
  }
  // Unlike label() and group(), a miss records nothing here, so the caller has to check the
  // pointer.
  QComboBox* shape_menu() { return root()->findChild<QComboBox*>("shape_type"); }
};

// ---------------------------------------------------------------- defaults and ranges

struct SliderCase {
  // One string serves two lookups: slider() finds the control by it, and setting() searches
  // int_settings for it.
  const char* field;
  int default_value;
  int min;
  int max;
};

// Some rows start at an end of their range: stripe_height at its maximum of 260, both intensities
// at their minimum of 0. For stripe_height the first End key must therefore change nothing and
// cause no refresh.
const SliderCase kSliders[] = {
    {"stripe_height", 260, 0, 260},   {"stripe_width", 40, 0, 86},
    {"stripe_border_size", 3, 0, 10}, {"shape_size", 35, 10, 55},
    {"shape_border_size", 2, 0, 10},  {"dirt_intensity", 0, 0, 100},
    {"wear_intensity", 0, 0, 100},
};

// Reads the value through the table entry's pointer to member, so a setting is reached by name
// without a branch for each. The value comes from the design, not from the control, which tells a
// slider that merely moved from one that also wrote its setting.
int setting(const render::DesignSettings& design, const std::string& field) {
  for (const auto& s : render::int_settings) {
    if (s.name == field) {
      return (design.*s.field).get();
    }
  }
  ADD_FAILURE() << "no integer setting " << field;
  return -1;
}

TEST_F(ControlPanel, SlidersShowTheirDefaultsAtStart) {
  for (const SliderCase& c : kSliders) {
    ValueSlider* control = slider(c.field);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->value(), c.default_value) << c.field;
    EXPECT_EQ(control->shown_value(), QString::number(c.default_value)) << c.field;
    EXPECT_EQ(control->slider()->orientation(), Qt::Horizontal) << c.field;
  }
}

TEST_F(ControlPanel, SlidersReachExactlyTheEndsOfTheirRanges) {
  for (const SliderCase& c : kSliders) {
    SCOPED_TRACE(c.field);
    ValueSlider* control = slider(c.field);
    ASSERT_NE(control, nullptr);
    // A person tabs to the slider and uses the keyboard: focus must land on it.
    EXPECT_TRUE(control->slider()->focusPolicy() & Qt::TabFocus);
    struct Step {
      Qt::Key key;
      int expected;
    };
    // The order matters: each end is reached first and then pushed against with two more keys,
    // which must leave the value there. The last Right starts from the minimum and must move by
    // exactly one, so stripe_width goes from 40 to 86, 86, 86, 0, 0, 0 and 1.
    for (const Step& step :
         {Step{Qt::Key_End, c.max}, Step{Qt::Key_Right, c.max}, Step{Qt::Key_PageUp, c.max},
          Step{Qt::Key_Home, c.min}, Step{Qt::Key_Left, c.min}, Step{Qt::Key_PageDown, c.min},
          Step{Qt::Key_Right, c.min + 1}}) {
      const int before = setting(design(), c.field);
      const qint64 mark = refresh_mark();
      press_key(control->slider(), step.key);
      EXPECT_EQ(setting(design(), c.field), step.expected) << "after key " << step.key;
      // The mark must differ exactly when the value does, which catches a missing refresh and a
      // needless one alike. For stripe_width, End goes from 40 to 86 and must refresh; the Right
      // after it stays at 86 and must not.
      EXPECT_EQ(refresh_mark() != mark, step.expected != before) << "after key " << step.key;
      EXPECT_EQ(control->shown_value(), QString::number(step.expected));
      EXPECT_TRUE(canvas().showing());
    }
  }
}

TEST_F(ControlPanel, CheckBoxesAndShapeMenuShowTheirDefaultsAtStart) {
  const struct {
    const char* text;
    bool ticked;
  } cases[] = {
      {"Use Stripe Image", false},     {"Retain Aspect Ratio", true},
      {"Use Image as Shape", false},   {"Use Transparent Background", false},
      {"Use Background Image", false}, {"Apply Dirt Effect", false},
      {"Apply Wear Effect", false},
  };
  for (const auto& c : cases) {
    QCheckBox* box = button<QCheckBox>(c.text);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->isChecked(), c.ticked) << c.text;
  }
  ASSERT_NE(shape_menu(), nullptr);
  EXPECT_EQ(shape_menu()->currentText(), "No Shape");
  QStringList entries;
  for (int i = 0; i < shape_menu()->count(); ++i) {
    entries << shape_menu()->itemText(i);
  }
  // The order counts as well as the names: the test that presses Down once relies on Circle
  // following No Shape directly.
  EXPECT_EQ(entries, QStringList({"No Shape", "Circle", "Square", "4-Point Star", "5-Point Star",
                                  "6-Point Star", "7-Point Star", "8-Point Star", "Diamond"}));
}

// ---------------------------------------------------------------- changes

TEST_F(ControlPanel, SliderWritesItsSettingAndTheRefreshShowsIt) {
  // Stripe width 86 puts the single stripe over x -1..85: (70, 128) turns from the white
  // background to the red stripe fill.
  ASSERT_EQ(preview_pixel(1, 70, 128), QColor(255, 255, 255));
  press_key(slider("stripe_width")->slider(), Qt::Key_End);
  EXPECT_EQ(design().stripe_width.get(), 86);
  EXPECT_EQ(preview_pixel(1, 70, 128), QColor(255, 0, 0));
}

// Clicks each box twice, which covers both directions and puts the setting back before the next
// case. Retain Aspect Ratio starts ticked and goes off, then on; the others go on, then off.
TEST_F(ControlPanel, EachCheckBoxWritesItsSettingAndRefreshes) {
  const struct {
    const char* text;
    render::BoundValue<bool> render::DesignSettings::*field;
  } cases[] = {
      {"Use Stripe Image", &render::DesignSettings::use_stripe_image},
      {"Retain Aspect Ratio", &render::DesignSettings::retain_aspect_ratio},
      {"Use Image as Shape", &render::DesignSettings::enable_image},
      {"Use Transparent Background", &render::DesignSettings::use_transparent_bg},
      {"Use Background Image", &render::DesignSettings::use_bg_image},
      {"Apply Dirt Effect", &render::DesignSettings::apply_dirt_effect},
      {"Apply Wear Effect", &render::DesignSettings::apply_wear_effect_var},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    QCheckBox* box = button<QCheckBox>(c.text);
    ASSERT_NE(box, nullptr);
    const bool before = (design().*c.field).get();
    for (const bool expected : {!before, before}) {
      // Taken anew for each click; a mark from before the loop would let the first click's refresh
      // hide a missing one after the second.
      const qint64 mark = refresh_mark();
      click(box);
      EXPECT_EQ((design().*c.field).get(), expected);
      EXPECT_EQ(box->isChecked(), expected);
      EXPECT_NE(refresh_mark(), mark) << "no refresh after the click";
    }
  }
}

TEST_F(ControlPanel, TransparentBackgroundShowsInThePreviews) {
  ASSERT_EQ(preview_pixel(1, 120, 128).alpha(), 255);
  click(button("Use Transparent Background"));
  EXPECT_EQ(preview_pixel(1, 120, 128).alpha(), 0);
  EXPECT_EQ(preview_pixel(1, 42, 128), QColor(255, 0, 0)) << "the stripe stays";
}

TEST_F(ControlPanel, ShapeMenuWritesTheChosenEntryAndRefreshes) {
  QComboBox* menu = shape_menu();
  ASSERT_NE(menu, nullptr);
  // One step down from "No Shape" is "Circle": a blue disc of radius 35 on each stripe.
  press_key(menu, Qt::Key_Down);
  EXPECT_EQ(design().shape_type.get(), "Circle");
  EXPECT_EQ(preview_pixel(1, 42, 128), QColor(0, 0, 255));
  EXPECT_EQ(preview_pixel(3, 214, 128), QColor(0, 0, 255));
}

// Qt's combo box reports a changed index only when the entry differs, but reports an activation on
// each choice the user makes. Return on the entry that is already current therefore reaches the
// panel as an activation alone.
TEST_F(ControlPanel, ChoosingTheShownShapeAgainStillRefreshes) {
  QComboBox* menu = shape_menu();
  ASSERT_NE(menu, nullptr);
  const qint64 mark = refresh_mark();
  menu->showPopup();
  QApplication::processEvents();
  ASSERT_TRUE(menu->view()->isVisible());
  press_key(menu->view(), Qt::Key_Return);
  EXPECT_EQ(design().shape_type.get(), "No Shape");
  EXPECT_NE(refresh_mark(), mark);
}

TEST_F(ControlPanel, SiblingToolButtonsRunTheirOperationOnlyAndDoNotRefresh) {
  // "ZEV Set Widget" starts the set widget under a stand-in python; "Create Set" asks
  // for a set name, which is cancelled, so it warns and writes nothing.
  const struct {
    const char* text;
    std::vector<QString> dialogs;
    const char* script;  // what python is started with, if anything
  } cases[] = {
      {"ZEV Set Widget", {}, "badgeboard.py"},
      {"Create Set", {"File Name", "No Filename"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TempFolder python_folder("zev-python");
    const StandInPython python(python_folder.path(), 0);
    const auto before = snapshot(design());
    const qint64 mark = refresh_mark();
    std::vector<QString> dialogs;
    {
      // Closes each dialog as it opens and keeps its title. For Create Set the first close cancels
      // the name, which brings up the No Filename warning, closed in turn. The inner block ends
      // the answerer before the checks run.
      ModalAnswerer cancel([&](QWidget* dialog) {
        dialogs.push_back(dialog->windowTitle());
        dialog->close();
      });
      click(button<QPushButton>(c.text));
    }
    EXPECT_EQ(dialogs, c.dialogs);
    ASSERT_EQ(python.ran(), c.script != nullptr);
    if (c.script != nullptr) {
      ASSERT_EQ(python.arguments().size(), 1u);
      EXPECT_EQ(std::filesystem::path(python.arguments()[0]).filename(), c.script);
    }
    EXPECT_EQ(snapshot(design()), before);
    EXPECT_EQ(refresh_mark(), mark);
    EXPECT_TRUE(canvas().showing());
  }
}

// ---------------------------------------------------------------- texts and order

TEST_F(ControlPanel, GroupsCarryTheirTitles) {
  const struct {
    const char* name;
    const char* title;
  } cases[] = {
      {"stripe_frame", "Stripe Settings"},    {"shape_frame", "Shape Settings"},
      {"bg_frame", "Background Settings"},    {"dirt_frame", "Dirt Settings"},
      {"wear_frame", "Wear Settings"},        {"create_mod_frame", "Create Set"},
      {"run_frame", "Create ZEV from Set's"},
  };
  for (const auto& c : cases) {
    QGroupBox* frame = group(c.name);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->title(), c.title);
    EXPECT_EQ(frame->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft) << c.name;
  }
}

TEST_F(ControlPanel, NotesKeepEveryLineBreakAndSpace) {
  TextLabel* create_note = label(kCreateSetNote);
  TextLabel* widget_note = label(kSetWidgetNote);
  ASSERT_NE(create_note, nullptr);
  ASSERT_NE(widget_note, nullptr);
  // Finding a note shows only that it exists somewhere in the window; this ties it to its own
  // group.
  EXPECT_TRUE(group("create_mod_frame")->isAncestorOf(create_note));
  EXPECT_TRUE(group("run_frame")->isAncestorOf(widget_note));
  // A lost line break would make the hint one line shorter and a wrapped line would make it
  // taller, so the height serves as a count of lines.
  EXPECT_EQ(create_note->sizeHint().height(), 4 * create_note->fontMetrics().height());
  EXPECT_EQ(widget_note->sizeHint().height(), 7 * widget_note->fontMetrics().height());
}

// Left edge of the first inked pixel in each line band of a grabbed label.
std::vector<int> ink_left_per_line(TextLabel& label, int lines) {
  // RGB32 gives each pixel an opaque alpha, as QColor::rgb() does for the paper colour, so the two
  // can be compared as plain numbers.
  const QImage shot = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRgb paper = label.palette().color(QPalette::Window).rgb();
  const int line_height = label.fontMetrics().height();
  std::vector<int> lefts;
  for (int line = 0; line < lines; ++line) {
    // Starts at the full width, so a line without ink reports the label's width rather than a
    // position inside it.
    int left = shot.width();
    for (int y = line * line_height; y < (line + 1) * line_height; ++y) {
      // Each row is searched only left of the best column found so far. After ink at x 12, later
      // rows of the line look at 0 to 11 and can only lower the result.
      for (int x = 0; x < std::min(left, shot.width()); ++x) {
        if (shot.pixel(x, y) != paper) {
          left = x;
          break;
        }
      }
    }
    lefts.push_back(left);
  }
  return lefts;
}

TEST(TextLabelLines, AreCentredCountingLeadingAndTrailingSpaces) {
  // Each line starts at (widest - its advance) / 2; its ink starts after its leading
  // spaces. The same first glyph on every line makes the ink offsets comparable.
  const QStringList cases[] = {
      {"Mod     ", "Mod"},
      {"Mod", "   Mod"},
      {"Mod   ", "Mod", "  Mod"},
  };
  for (const QStringList& lines : cases) {
    TextLabel label(lines.join('\n'));
    label.resize(label.sizeHint());
    const QFontMetrics metrics = label.fontMetrics();
    int widest = 0;
    for (const QString& line : lines) {
      widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    ASSERT_EQ(label.sizeHint().width(), widest);
    // Adds half the line's slack to the width of its leading spaces. With "Mod" 30 wide and a
    // space 4, the pair "Mod" and "   Mod" has a widest line of 42: the first starts at (42 - 30)
    // / 2 = 6, the second at 0 + 12 = 12.
    auto ink_start = [&](const QString& line) {
      qsizetype leading = 0;
      while (leading < line.size() && line[leading] == ' ') {
        ++leading;
      }
      return (widest - metrics.horizontalAdvance(line)) / 2 +
             metrics.horizontalAdvance(line.left(leading));
    };
    const std::vector<int> ink = ink_left_per_line(label, static_cast<int>(lines.size()));
    for (int i = 1; i < lines.size(); ++i) {
      // Taking differences from the first line cancels the glyph's own gap before its ink, which
      // is the same on each line. One pixel of tolerance covers the rounding of the halved slack.
      EXPECT_NEAR(ink[static_cast<std::size_t>(i)] - ink[0],
                  ink_start(lines[i]) - ink_start(lines[0]), 1)
          << "line " << i << " of \"" << lines.join("|").toStdString() << '"';
    }
  }
}

TEST_F(ControlPanel, TabGoesGroupByGroupThroughEachGroupsControlsInOrder) {
  // The order within a group is not strictly by rows: Retain Aspect Ratio comes before Use Image
  // as Shape although the grid puts it one row lower.
  const QStringList expected = {
      "stripe_height",
      "stripe_width",
      "Stripe Color",
      "Stripe Border Color",
      "stripe_border_size",
      "Stripe Image",
      "Use Stripe Image",
      "shape_type",
      "shape_size",
      "Shape Color",
      "Shape Border Color",
      "shape_border_size",
      "Shape Image",
      "Retain Aspect Ratio",
      "Use Image as Shape",
      "Background Color",
      "Use Transparent Background",
      "Background Image",
      "Use Background Image",
      "dirt_intensity",
      "Dirt Texture",
      "Apply Dirt Effect",
      "wear_intensity",
      "Wear Texture",
      "Apply Wear Effect",
      "Create Set",
      "ZEV Set Widget",
  };
  QStringList visited;
  // The focus chain is a ring, so the walk starts after root() and ends on coming back to it. It
  // also passes widgets that Tab does not stop at, which the loop skips.
  for (QWidget* w = root()->nextInFocusChain(); w != root(); w = w->nextInFocusChain()) {
    if (!(w->focusPolicy() & Qt::TabFocus)) {
      continue;
    }
    // Check boxes and push buttons are both listed by their text. A QSlider is listed under its
    // parent's object name, because the ValueSlider around it carries the name; the shape menu
    // falls through to its own.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      visited << b->text();
    } else if (qobject_cast<QSlider*>(w)) {
      visited << w->parentWidget()->objectName();
    } else {
      visited << w->objectName();
    }
  }
  EXPECT_EQ(visited, expected);
}

// ---------------------------------------------------------------- layout

struct Placement {
  QWidget* widget;
  int row;
  int column;
  Align align;
  int span = 1;
};

// The size a grid gives a child: its size hint within its own bounds.
QSize natural(const QWidget* w) {
  // The order of the bounds decides which one wins. A hint of 80 with a minimum hint of 100 and a
  // maximum of 90 becomes 100, then 90; an explicit minimum size comes last and overrides the
  // rest.
  return w->sizeHint()
      .expandedTo(w->minimumSizeHint())
      .boundedTo(w->maximumSize())
      .expandedTo(w->minimumSize());
}

std::string describe(const QWidget* w) {
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
    return b->text().toStdString();
  }
  if (auto* l = dynamic_cast<const TextLabel*>(w)) {
    return l->text().left(20).toStdString();
  }
  return w->objectName().toStdString();
}

// Checks that every child sits where the layout rules put it on a grid whose top-left
// corner is `origin` in `owner`: columns as wide as their widest cell, rows as tall as
// their tallest, children at their natural size, placed by alignment inside the cell
// less the margin. A spanning child's excess goes to its last column. Returns the size
// of the grid.
QSize expect_on_grid(const QWidget* owner, QPoint origin, int margin,
                     const std::vector<Placement>& cells) {
  std::vector<int> widths;
  std::vector<int> heights;
  for (const Placement& p : cells) {
    // Grows the tables to hold this cell and never shrinks them, so cells may be listed in any
    // order. New entries start at 0.
    widths.resize(std::max<std::size_t>(widths.size(), p.column + p.span));
    heights.resize(std::max<std::size_t>(heights.size(), p.row + 1));
    const QSize need = natural(p.widget) + QSize(2 * margin, 2 * margin);
    // A spanning child sits out this pass, since the room its columns already give is known only
    // after the single-column children have been measured.
    if (p.span == 1) {
      widths[p.column] = std::max(widths[p.column], need.width());
    }
    heights[p.row] = std::max(heights[p.row], need.height());
  }
  // With columns of 100 and 80 and a spanning child that needs 200, the columns have 180 and the
  // last one grows to 100. A child of span 1 already fits after the first pass and adds 0.
  for (const Placement& p : cells) {
    const int have =
        std::accumulate(widths.begin() + p.column, widths.begin() + p.column + p.span, 0);
    const int need = natural(p.widget).width() + 2 * margin;
    widths[p.column + p.span - 1] += std::max(0, need - have);
  }
  // Positions are worked out only once the widths are final, because a column that grows moves the
  // columns right of it.
  for (const Placement& p : cells) {
    const QSize size = natural(p.widget);
    const int left = origin.x() + std::accumulate(widths.begin(), widths.begin() + p.column, 0);
    const int top = origin.y() + std::accumulate(heights.begin(), heights.begin() + p.row, 0);
    const int width =
        std::accumulate(widths.begin() + p.column, widths.begin() + p.column + p.span, 0);
    const int height = heights[p.row];
    // Integer division leaves an odd pixel on the far side: a child 40 wide in a cell of 101
    // without margin starts 30 in and has 31 after it.
    const int centred_x = left + margin + (width - 2 * margin - size.width()) / 2;
    const int centred_y = top + margin + (height - 2 * margin - size.height()) / 2;
    QPoint expected;
    switch (p.align) {
      case Align::Left:
        expected = {left + margin, centred_y};
        break;
      case Align::Right:
        expected = {left + width - margin - size.width(), centred_y};
        break;
      case Align::Top:
        expected = {centred_x, top + margin};
        break;
      case Align::TopLeft:
        expected = {left + margin, top + margin};
        break;
      case Align::Centre:
        expected = {centred_x, centred_y};
        break;
      case Align::Fill:
        ADD_FAILURE() << "not used in the panel";
        break;
    }
    // Mapped into the owner's coordinates, because a child may sit inside further containers while
    // the computed cells are counted from the owner's corner.
    const QPoint actual = p.widget->mapTo(owner, QPoint(0, 0));
    EXPECT_EQ(actual.x(), expected.x())
        << describe(p.widget) << " at row " << p.row << ", column " << p.column;
    EXPECT_EQ(actual.y(), expected.y())
        << describe(p.widget) << " at row " << p.row << ", column " << p.column;
    EXPECT_EQ(p.widget->size(), size) << describe(p.widget) << " is not at its natural size";
  }
  return {std::accumulate(widths.begin(), widths.end(), 0),
          std::accumulate(heights.begin(), heights.end(), 0)};
}

// The group's grid starts 10 pixels inside its frame and the frame ends 10 pixels
// after the grid.
void expect_group_grid(QGroupBox* frame, int margin, const std::vector<Placement>& cells) {
  const QRect inside = frame->contentsRect();
  const QSize grid = expect_on_grid(frame, inside.topLeft() + QPoint(10, 10), margin, cells);
  EXPECT_EQ(inside.size(), grid + QSize(20, 20)) << frame->objectName().toStdString();
}

// Both rows share their columns, so column 0 is as wide as the wider of the stripe and dirt groups
// plus 20 of margin. The fourth column exists only through run_frame.
TEST_F(ControlPanel, GroupsSitOnTheGridOfTheControlsContainer) {
  using enum Align;
  // The controls container lies 10 pixels inside the window's content, below the menu bar;
  // each group has a margin of 10.
  expect_on_grid(content(), QPoint(10, 10), 10,
                 {{group("stripe_frame"), 0, 0, Top},
                  {group("shape_frame"), 0, 1, Top},
                  {group("bg_frame"), 0, 2, Top},
                  {group("dirt_frame"), 1, 0, TopLeft},
                  {group("wear_frame"), 1, 1, TopLeft},
                  {group("create_mod_frame"), 1, 2, Top},
                  {group("run_frame"), 1, 3, Top}});
}

TEST_F(ControlPanel, ControlsSitOnTheGridsOfTheirGroups) {
  using enum Align;
  expect_group_grid(group("stripe_frame"), 0,
                    {{label("Stripe Height:"), 0, 0, Left},
                     {slider("stripe_height"), 0, 1, Right},
                     {label("Stripe Width:"), 1, 0, Left},
                     {slider("stripe_width"), 1, 1, Right},
                     {button("Stripe Color"), 2, 0, Left},
                     {button("Stripe Border Color"), 2, 1, Right},
                     {label("Stripe Border Size:"), 3, 0, Left},
                     {slider("stripe_border_size"), 3, 1, Right},
                     {button("Stripe Image"), 4, 0, Left},
                     {button("Use Stripe Image"), 4, 1, Left}});
  // Use Image as Shape spans columns 1 and 2. No other child stands in column 2, so that column
  // starts at 0 and gets only the width this box needs beyond column 1.
  expect_group_grid(group("shape_frame"), 0,
                    {{label("Shape:"), 0, 0, Left},
                     {shape_menu(), 0, 1, Right},
                     {label("Shape Size:"), 1, 0, Left},
                     {slider("shape_size"), 1, 1, Right},
                     {button("Shape Color"), 2, 0, Left},
                     {button("Shape Border Color"), 2, 1, Right},
                     {label("Shape Border Size:"), 3, 0, Left},
                     {slider("shape_border_size"), 3, 1, Right},
                     {button("Shape Image"), 4, 0, Left},
                     {button("Retain Aspect Ratio"), 5, 1, Right},
                     {button("Use Image as Shape"), 4, 1, Left, 2}});
  expect_group_grid(group("bg_frame"), 0,
                    {{button("Background Color"), 0, 0, Left},
                     {button("Use Transparent Background"), 1, 0, Right},
                     {button("Background Image"), 2, 0, Left},
                     {button("Use Background Image"), 3, 0, Left}});
  expect_group_grid(group("dirt_frame"), 5,
                    {{label("Dirt Intensity:"), 0, 0, Left},
                     {slider("dirt_intensity"), 0, 1, Right},
                     {button("Dirt Texture"), 1, 0, Left},
                     {button("Apply Dirt Effect"), 2, 0, Left}});
  expect_group_grid(group("wear_frame"), 5,
                    {{label("Wear Intensity:"), 0, 0, Left},
                     {slider("wear_intensity"), 0, 1, Right},
                     {button("Wear Texture"), 1, 0, Left},
                     {button("Apply Wear Effect"), 2, 0, Left}});
  expect_group_grid(group("create_mod_frame"), 5,
                    {{label(kCreateSetNote), 0, 0, Centre}, {button("Create Set"), 1, 0, Centre}});
  expect_group_grid(
      group("run_frame"), 5,
      {{label(kSetWidgetNote), 0, 0, Centre}, {button("ZEV Set Widget"), 1, 0, Centre}});
}

TEST_F(ControlPanel, WindowOpensAtItsNaturalSizeAndEnlargingOnlyAddsEmptySpace) {
  EXPECT_EQ(root()->size(), root()->sizeHint());
  std::vector<std::pair<QWidget*, QRect>> placed;
  for (QWidget* w : content()->findChildren<QWidget*>()) {
    // Places are kept in the window's coordinates, so a shift of the content area as a whole shows
    // up too.
    placed.emplace_back(w, QRect(w->mapTo(root(), QPoint(0, 0)), w->size()));
  }
  root()->resize(root()->size() + QSize(300, 200));
  // Gives the layouts a chance to react to the new size; a comparison before pending events are
  // handled could pass on places that are about to change.
  QApplication::processEvents();
  for (const auto& [w, before] : placed) {
    const QRect now(w->mapTo(root(), QPoint(0, 0)), w->size());
    if (!w->isVisibleTo(root())) {
      continue;
    }
    EXPECT_EQ(now, before) << describe(w) << " moved or grew";
  }
}

}  // namespace
}  // namespace zev::test
