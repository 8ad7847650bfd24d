// Design files and undo in the editor, driven through the window's keys: undo and redo
// set the controls and the previews back and forth; an opened file replaces the design,
// with its pictures found beside it; a damaged file or a failed save changes nothing and
// is named in a warning and on standard error; saving asks for a name only once; a reset
// and a cancelled picture are steps like any other change.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QShortcut>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "io/design_file.h"
#include "ui/panel_driver.h"

namespace zev::test {
namespace {

using render::DesignSettings;
using Answer = std::function<void(QWidget*)>;

// Builds an answer to run later, when the dialog opens, so the path is captured by value. The
// ASSERT inside leaves only the lambda, not the test that queued it.
Answer choose_file(const QString& path) {
  return [path](QWidget* dialog) {
    auto* chooser = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(chooser, nullptr) << "expected a file dialog, got "
                                << dialog->windowTitle().toStdString();
    answer_file_chooser(chooser, path);
  };
}

Answer cancel_file() {
  return [](QWidget* dialog) {
    ASSERT_NE(qobject_cast<QFileDialog*>(dialog), nullptr) << dialog->windowTitle().toStdString();
    static_cast<QDialog*>(dialog)->reject();
  };
}

// Keeps the text of a message box of the given icon, then closes it.
Answer read_box(QMessageBox::Icon icon, QString& text) {
  // The text is captured by reference, so the caller's string must live until the dialog has been
  // answered. The icon is a copy.
  return [icon, &text](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    ASSERT_NE(box, nullptr) << "expected a message box, got "
                            << dialog->windowTitle().toStdString();
    // Not fatal, so that a box with the wrong icon still has its text kept and is closed.
    EXPECT_EQ(box->icon(), icon) << box->text().toStdString();
    text = box->text();
    static_cast<QDialog*>(box)->accept();
  };
}

class DesignActions : public EditorFixture {
 protected:
  // Presses a key of the main window, answering the dialogs it opens in turn.
  void press(const char* keys, std::deque<Answer> answers = {}) {
    // Finds the shortcut object and emits its signal instead of sending a key event, so the test
    // does not depend on which window has the focus. The context check leaves out shortcuts that
    // belong to a single widget.
    QShortcut* shortcut = nullptr;
    for (QShortcut* candidate : root()->findChildren<QShortcut*>()) {
      if (candidate->key() == QKeySequence(keys) && candidate->context() == Qt::WindowShortcut) {
        shortcut = candidate;
      }
    }
    ASSERT_NE(shortcut, nullptr) << "no window key " << keys;
    answering(std::move(answers), [shortcut] { Q_EMIT shortcut->activated(); });
  }

  // Runs `act`, answering the dialogs that it opens in turn; every answer must be used.
  void answering(std::deque<Answer> answers, const std::function<void()>& act) {
    // Counted before act() runs, because each answered dialog takes an entry off the queue.
    const std::size_t expected = answers.size();
    ModalAnswerer answerer([&answers](QWidget* dialog) {
      if (answers.empty()) {
        // An unexpected dialog is rejected as well as reported; left open, a modal one would keep
        // act() from returning.
        ADD_FAILURE() << "unexpected dialog \"" << dialog->windowTitle().toStdString() << '"';
        static_cast<QDialog*>(dialog)->reject();
        return;
      }
      // The answer is copied and taken off the queue before it runs, so a dialog opened while it
      // runs would find the next answer in front.
      const Answer answer = answers.front();
      answers.pop_front();
      answer(dialog);
    });
    act();
    // Fewer dialogs than answers fail here. With an empty queue this demands that no dialog opens
    // at all, which tests use when they call press() without answers.
    EXPECT_EQ(static_cast<std::size_t>(answerer.dialogs_answered()), expected);
  }

  QSlider* width_slider() { return slider("stripe_width")->slider(); }
  QCheckBox* check_box(const QString& text) { return button<QCheckBox>(text); }
  QComboBox* shape_menu() { return root()->findChild<QComboBox*>("shape_type"); }

  // Every control shows its setting.
  void expect_controls_show_design() {
    for (const auto& s : render::int_settings) {
      // Built from pointer and length, so the name need not end in a null character.
      const QString name = QString::fromUtf8(s.name.data(), static_cast<qsizetype>(s.name.size()));
      EXPECT_EQ(slider(name)->value(), (design().*s.field).get()) << s.name;
      EXPECT_EQ(slider(name)->shown_value(), QString::number((design().*s.field).get())) << s.name;
    }
    // Boxes are matched to settings by object name; a box whose name is in no entry of
    // bool_settings is passed over without a failure.
    for (QCheckBox* box : widgets_of<QCheckBox>(root())) {
      for (const auto& s : render::bool_settings) {
        if (box->objectName().toStdString() == s.name) {
          EXPECT_EQ(box->isChecked(), (design().*s.field).get()) << s.name;
        }
      }
    }
    EXPECT_EQ(shape_menu()->currentText().toStdString(), design().shape_type.get());
  }

  QString write_picture(const QString& name, QColor colour) {
    QImage picture(8, 8, QImage::Format_RGBA8888);
    picture.fill(colour);
    EXPECT_TRUE(picture.save(file(name)));
    return file(name);
  }
  void write_text(const QString& name, const QByteArray& text) {
    // The file is closed when this object goes out of scope, so its content is written out by the
    // time the caller opens it.
    QFile out(file(name));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text);
  }
};

TEST_F(DesignActions, UndoAndRedoWalkControlsAndPreviewsBackAndForth) {
  // Plain auto makes a copy, so later refreshes cannot change the images kept here for comparison.
  const auto defaults_shown = canvas().images();
  for (int i = 0; i < 3; ++i) {
    press_key(width_slider(), Qt::Key_Right);
  }
  const auto wider_shown = canvas().images();
  click(check_box("Use Transparent Background"));
  const auto transparent_shown = canvas().images();

  press("Ctrl+Z");
  EXPECT_FALSE(design().use_transparent_bg.get());
  EXPECT_EQ(design().stripe_width.get(), 43);
  expect_controls_show_design();
  EXPECT_EQ(canvas().images(), wider_shown);

  press("Ctrl+Z");  // the three key presses were one step
  EXPECT_TRUE(design() == DesignSettings{});
  expect_controls_show_design();
  EXPECT_EQ(canvas().images(), defaults_shown);
  const qint64 mark = refresh_mark();
  press("Ctrl+Z");  // nothing left to undo: nothing changes, no refresh
  EXPECT_EQ(refresh_mark(), mark);

  // Ctrl+Shift+Z and Ctrl+Y are both redo; using one for each step covers the two keys.
  press("Ctrl+Shift+Z");
  EXPECT_EQ(design().stripe_width.get(), 43);
  press("Ctrl+Y");
  EXPECT_TRUE(design().use_transparent_bg.get());
  expect_controls_show_design();
  EXPECT_EQ(canvas().images(), transparent_shown);
}

// The design file lies in another folder than the working one, its picture beside it.
TEST_F(DesignActions, OpenReplacesTheDesignAndEveryControlAndIsOneStep) {
  ASSERT_TRUE(QDir(file("")).mkdir("shared"));
  write_picture("shared/bg.png", QColor(10, 200, 30));
  // A second picture of the same name but another colour lies in the folder above. If the relative
  // path were resolved there, the preview would show (250, 0, 250) instead of (10, 200, 30).
  write_picture("bg.png", QColor(250, 0, 250));
  write_text("shared/design.json", R"({"stripe_width": 10, "shape_type": "Circle",
      "use_bg_image": true, "bg_image_path": "bg.png", "retain_aspect_ratio": false,
      "dirt_intensity": 55})");
  const QString path = file("shared/design.json");

  press("Ctrl+O", {choose_file(path)});
  // The loader itself gives the expected design, so this compares each field that the equality
  // covers, including those the file leaves out.
  EXPECT_TRUE(design() == io::load_design(path.toStdString()));
  EXPECT_EQ(design().bg_image_path, file("shared/bg.png").toStdString());
  EXPECT_EQ(editor_->design_file(), path.toStdString());
  expect_controls_show_design();
  EXPECT_EQ(preview_pixel(1, 0, 0), QColor(10, 200, 30));

  press("Ctrl+Z");
  EXPECT_TRUE(design() == DesignSettings{});
  expect_controls_show_design();
  press("Ctrl+Y");
  EXPECT_EQ(design().stripe_width.get(), 10);
  expect_controls_show_design();

  const DesignSettings opened = design();
  press("Ctrl+O", {cancel_file()});
  EXPECT_TRUE(design() == opened);
}

// Counts lines, not occurrences: after a hit the search goes on from the end of that line, so a
// line that names the picture twice counts once. On a last line without a break, find() gives npos
// and the next search ends the loop.
int count_lines_with(const std::string& text, const std::string& part) {
  int count = 0;
  std::size_t at = 0;
  while ((at = text.find(part, at)) != std::string::npos) {
    ++count;
    at = text.find('\n', at);
  }
  return count;
}

// A design whose refresh fails reports each refresh on standard error: replacing the
// design, however many controls it moves, refreshes once.
TEST_F(DesignActions, ReplacingTheDesignRefreshesOnce) {
  write_text("broken.png", "this is no picture");
  // The file moves several controls at once. If each moved control refreshed by itself, the broken
  // picture would be reported several times instead of once.
  write_text("failing.json", R"({"stripe_width": 10, "stripe_height": 5, "shape_size": 20,
      "shape_type": "Square", "use_transparent_bg": true,
      "use_stripe_image": true, "stripe_image_path": "broken.png"})");
  // Starts and ends the capture around a single key, so each count belongs to that key alone.
  const auto refreshes_failed = [&](const char* keys, std::deque<Answer> answers = {}) {
    testing::internal::CaptureStderr();
    press(keys, std::move(answers));
    return count_lines_with(testing::internal::GetCapturedStderr(), "broken.png");
  };
  // A key whose refresh fails also says so in a warning box.
  QString warning;
  EXPECT_EQ(refreshes_failed("Ctrl+O", {choose_file(file("failing.json")),
                                        read_box(QMessageBox::Warning, warning)}),
            1);
  EXPECT_TRUE(warning.contains("broken.png")) << warning.toStdString();
  EXPECT_FALSE(canvas().showing());
  // Undo returns to the defaults, which do not use the broken picture, so the refresh succeeds.
  // Redo below brings the failing design back, reset clears it, and undoing the reset fails once
  // more, giving 0, 1, 0 and 1.
  EXPECT_EQ(refreshes_failed("Ctrl+Z"), 0);
  EXPECT_TRUE(canvas().showing());
  EXPECT_EQ(refreshes_failed("Ctrl+Y", {read_box(QMessageBox::Warning, warning)}), 1);
  EXPECT_EQ(refreshes_failed("Ctrl+N"), 0);
  EXPECT_EQ(refreshes_failed("Ctrl+Z", {read_box(QMessageBox::Warning, warning)}), 1);
}

TEST_F(DesignActions, DamagedFileChangesNothingAndIsNamedInAWarning) {
  // Three ways to be unusable: a value of 99 where the stripe width ends at 86, text cut off
  // before its closing brace, and valid JSON that holds a list instead of an object.
  const struct {
    const char* name;
    QByteArray content;
    const char* cause;
  } cases[] = {
      {"range.json", R"({"stripe_width": 99})", "stripe_width"},
      {"broken.json", "{\"stripe_width\": 4", "not JSON"},
      {"list.json", "[1, 2]", "not a JSON object"},
  };
  // Moves the width to 39 first, so a failed open that fell back to the defaults would be noticed.
  // The step also serves the undo at the end, which must lead straight back to 40.
  press_key(width_slider(), Qt::Key_Left);
  const DesignSettings before = design();
  for (const auto& c : cases) {
    write_text(c.name, c.content);
    QString warning;
    testing::internal::CaptureStderr();
    press("Ctrl+O", {choose_file(file(c.name)), read_box(QMessageBox::Warning, warning)});
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(design() == before) << c.name;
    EXPECT_EQ(editor_->design_file(), "") << c.name;
    EXPECT_TRUE(warning.contains(c.name) && warning.contains(c.cause)) << warning.toStdString();
    EXPECT_NE(reported.find(file(c.name).toStdString()), std::string::npos) << reported;
    EXPECT_NE(reported.find(" failed: "), std::string::npos) << reported;
  }
  press("Ctrl+Z");  // the history is untouched: the slider step is still there
  EXPECT_EQ(design().stripe_width.get(), 40);
}

TEST_F(DesignActions, SaveAsksForANameOnceThenWritesThatFile) {
  press_key(width_slider(), Qt::Key_Left);
  // The name is given without an extension, and the file is expected as mine.json.
  press("Ctrl+S", {choose_file(file("mine"))});
  const QString mine = file("mine.json");
  EXPECT_EQ(editor_->design_file(), mine.toStdString());
  EXPECT_TRUE(io::load_design(mine.toStdString()) == design());

  click(check_box("Apply Dirt Effect"));
  press("Ctrl+S");  // no dialog this time
  EXPECT_TRUE(io::load_design(mine.toStdString()) == design());

  press_key(width_slider(), Qt::Key_Left);
  press("Ctrl+Shift+S", {choose_file(file("other.json"))});
  EXPECT_EQ(editor_->design_file(), file("other.json").toStdString());
  // Saving under a new name must leave the earlier file alone: mine.json keeps the width 39 of its
  // last save, while other.json gets 38.
  EXPECT_EQ(io::load_design(mine.toStdString()).stripe_width.get(), 39);
  EXPECT_EQ(io::load_design(file("other.json").toStdString()).stripe_width.get(), 38);

  const DesignSettings shown = design();
  press("Ctrl+Shift+S", {cancel_file()});
  EXPECT_TRUE(design() == shown);
  EXPECT_EQ(editor_->design_file(), file("other.json").toStdString());
}

TEST_F(DesignActions, FailedSaveKeepsTheFileItHadAndWarns) {
  press("Ctrl+S", {choose_file(file("kept.json"))});
  // The folder does not exist, so the file cannot be created there.
  const QString missing = file("no folder/design.json");
  QString warning;
  testing::internal::CaptureStderr();
  press("Ctrl+Shift+S", {choose_file(missing), read_box(QMessageBox::Warning, warning)});
  const std::string reported = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(warning.contains(missing)) << warning.toStdString();
  EXPECT_NE(reported.find(missing.toStdString()), std::string::npos) << reported;
  EXPECT_EQ(editor_->design_file(), file("kept.json").toStdString());
  EXPECT_FALSE(QFile::exists(missing));
}

// The title names the design file in use, with Qt's mark while the design differs from
// what the file holds; without a file it is the program's name alone.
TEST_F(DesignActions, TitleNamesTheDesignFileAndMarksUnsavedChanges) {
  struct Step {
    const char* label;
    std::function<void()> act;
    QString title;
    bool modified;
  };
  // The [*] is Qt's placeholder for the mark. windowTitle() returns it as set, so the mark itself
  // is tested through isWindowModified().
  const QString titled = "d.json[*] - ZEV creator";
  // The steps share one editor, and each starts where the one before left off, so their order
  // cannot be changed. The width is saved at 39, goes to 38 and back to 39, and the window must
  // then count as unmodified: what matters is the content, not the number of changes since the
  // save.
  const Step steps[] = {
      {"at start", [] {}, "ZEV creator", false},
      {"a change without a file", [&] { press_key(width_slider(), Qt::Key_Left); }, "ZEV creator",
       false},
      {"saved", [&] { press("Ctrl+S", {choose_file(file("d.json"))}); }, titled, false},
      {"changed", [&] { press_key(width_slider(), Qt::Key_Left); }, titled, true},
      {"changed back", [&] { press_key(width_slider(), Qt::Key_Right); }, titled, false},
      {"ticked", [&] { click(check_box("Use Transparent Background")); }, titled, true},
      {"saved again", [&] { press("Ctrl+S"); }, titled, false},
      {"undone", [&] { press("Ctrl+Z"); }, titled, true},
      {"redone", [&] { press("Ctrl+Y"); }, titled, false},
      {"reset", [&] { press("Ctrl+N"); }, "ZEV creator", false},
      {"opened", [&] { press("Ctrl+O", {choose_file(file("d.json"))}); }, titled, false},
      {"open undone", [&] { press("Ctrl+Z"); }, titled, true},
      {"saved under a new name", [&] { press("Ctrl+Shift+S", {choose_file(file("e.json"))}); },
       "e.json[*] - ZEV creator", false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    step.act();
    EXPECT_EQ(root()->windowTitle(), step.title);
    EXPECT_EQ(root()->isWindowModified(), step.modified);
  }
}

// Pictures that an opened design names but that are not there: it opens all the same,
// with the render's fallback, and one warning box lists them.
TEST_F(DesignActions, OpeningADesignWithMissingPicturesListsThemOnce) {
  write_picture("dirt.png", QColor(90, 90, 90));
  // The shape image is listed as missing although the design does not switch it on. dirt.png
  // exists and must not be listed.
  write_text("design.json", R"({"use_bg_image": true, "bg_image_path": "gone.png",
      "apply_dirt_effect": true, "texture_image_path": "dirt.png",
      "shape_image_path": "sub/also gone.png"})");
  QString warning;
  testing::internal::CaptureStderr();
  press("Ctrl+O", {choose_file(file("design.json")), read_box(QMessageBox::Warning, warning)});
  testing::internal::GetCapturedStderr();
  // The whole text is compared, so the order is fixed too: Shape Image comes before Background
  // Image, although the file names them the other way round.
  EXPECT_EQ(warning, "The design \"" + file("design.json") +
                         "\" names pictures that were not found. It opens without them:"
                         "\nShape Image: " +
                         file("sub/also gone.png") + "\nBackground Image: " + file("gone.png"));
  EXPECT_TRUE(canvas().showing());
  EXPECT_EQ(design().bg_image_path, file("gone.png").toStdString());

  press("Ctrl+N");
  press("Ctrl+Z");  // the same design again, from the history: no second box
}

TEST_F(DesignActions, ResetReturnsEveryDefaultAndIsUndoable) {
  // Gives the editor a design file, without which the check that reset clears the name would prove
  // nothing.
  press("Ctrl+S", {choose_file(file("d.json"))});
  press_key(width_slider(), Qt::Key_Home);
  click(check_box("Use Image as Shape"));
  // Emits the signal of a user's choice without moving the menu itself. After the undo below, the
  // menu can show Diamond only because it was set from the design.
  shape_menu()->textActivated("Diamond");
  const DesignSettings changed = design();

  press("Ctrl+N");
  EXPECT_TRUE(design() == DesignSettings{});
  expect_controls_show_design();
  EXPECT_EQ(editor_->design_file(), "") << "a reset design is not saved yet";

  press("Ctrl+Z");
  EXPECT_TRUE(design() == changed);
  expect_controls_show_design();
}

// A drag runs from the press of the handle to its release, as the slider reports it.
void drag(QSlider* slider, std::initializer_list<int> positions) {
  // Between down and up the slider counts as held, which is what sets a drag apart from separate
  // changes of value.
  slider->setSliderDown(true);
  for (const int position : positions) {
    slider->setSliderPosition(position);
  }
  slider->setSliderDown(false);
}

TEST_F(DesignActions, EachDragAndEachRunOfKeysIsOneStep) {
  drag(width_slider(), {45, 50, 60});
  drag(width_slider(), {50, 30});
  press_key(width_slider(), Qt::Key_Left);
  press_key(width_slider(), Qt::Key_Left);
  press_key(slider("stripe_height")->slider(), Qt::Key_Left);
  // The stripe height key in between ends the first run, so this press is a step of its own
  // although it moves the same slider. The widths go 60, 30, 29, 28 and 27, and the first undo
  // must stop at 28, not at 30.
  press_key(width_slider(), Qt::Key_Left);
  // (stripe width, stripe height) after each undo; the last finds nothing to undo.
  const std::vector<std::pair<int, int>> undone{{28, 259}, {28, 260}, {30, 260},
                                                {60, 260}, {40, 260}, {40, 260}};
  std::vector<std::pair<int, int>> shown;
  for (std::size_t i = 0; i < undone.size(); ++i) {
    press("Ctrl+Z");
    // The width is read from the control and the height from the design, so the undo has to reach
    // both.
    shown.emplace_back(width_slider()->value(), design().stripe_height.get());
  }
  EXPECT_EQ(shown, undone);
}

TEST_F(DesignActions, ColourAndPictureChosenOrClearedByCancelAreSteps) {
  answering({[](QWidget* dialog) {
              auto* chooser = qobject_cast<QColorDialog*>(dialog);
              ASSERT_NE(chooser, nullptr);
              chooser->setCurrentColor(QColor("#123456"));
              chooser->accept();
            }},
            [&] { click(button("Shape Color")); });
  EXPECT_EQ(design().shape_color, "#123456");
  const QString picture = write_picture("stripe.png", Qt::green);
  answering({choose_file(picture)}, [&] { click(button("Stripe Image")); });
  // Cancelling the picture dialog clears the path that was set, and this is a step as well. The
  // undos below therefore give the picture back first, then the empty path, and then the old
  // colour.
  answering({cancel_file()}, [&] { click(button("Stripe Image")); });
  EXPECT_EQ(design().stripe_image_path, "");

  press("Ctrl+Z");
  EXPECT_EQ(design().stripe_image_path, picture.toStdString());
  press("Ctrl+Z");
  EXPECT_EQ(design().stripe_image_path, "");
  press("Ctrl+Z");
  EXPECT_EQ(design().shape_color, "#0000FF");
  press("Ctrl+Y");
  press("Ctrl+Y");
  EXPECT_EQ(design().stripe_image_path, picture.toStdString());
}

TEST_F(DesignActions, HelpListsTheKeysAndNamesTheDesignFile) {
  QString help;
  press("F1", {read_box(QMessageBox::Information, help)});
  for (const char* key : {"Ctrl+O", "Ctrl+S", "Ctrl+Shift+S", "Ctrl+N", "Ctrl+Z", "Ctrl+Y", "F1"}) {
    EXPECT_TRUE(help.contains(key)) << key;
  }
  // With no file in use the help has to say so; after the save below it names the file instead.
  EXPECT_TRUE(help.contains("not saved")) << help.toStdString();

  press("Ctrl+S", {choose_file(file("named.json"))});
  press("F1", {read_box(QMessageBox::Information, help)});
  EXPECT_TRUE(help.contains(file("named.json"))) << help.toStdString();
}

}  // namespace
}  // namespace zev::test
