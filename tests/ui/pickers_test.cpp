// The colour chooser and the five file choosers, answered from the test: what each
// dialog is given, what comes back is stored unchanged, then the previews refresh; a
// cancelled colour writes nothing and does not refresh; a cancelled file empties its
// path and refreshes; an undecodable file makes the refresh fail until it is undone.

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHelpEvent>
#include <QImage>
#include <QImageReader>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <optional>
#include <sstream>
#include <string>

#include "ui/panel_driver.h"

namespace zev::test {
namespace {

// What a dialog was given when it opened.
struct Opened {
  QString title;
  bool has_parent = true;
  bool modal = false;
  QStringList file_types;
  QColor shown_colour;
  QString folder;  // where a file chooser opened
};

// Reports a dialog that the test did not expect and rejects it. The reject ends the dialog's event
// loop, so the click that opened it returns and the test fails instead of hanging.
void close_unexpected(QWidget* dialog) {
  ADD_FAILURE() << "unexpected dialog \"" << dialog->windowTitle().toStdString() << '"';
  if (auto* modal = qobject_cast<QDialog*>(dialog)) {
    modal->reject();
  }
}

// Counts lines, not occurrences: in "ab\naab\nc" the part "a" gives 2, although the second line
// holds it twice. Empty text gives 0.
int count_lines_with(const std::string& text, const std::string& part) {
  int count = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    count += line.find(part) != std::string::npos ? 1 : 0;
  }
  return count;
}

class Pickers : public EditorFixture {
 protected:
  // Presses `button` and answers its colour chooser with `colour`, or cancels it.
  Opened pick_colour(const QString& button_text, std::optional<QColor> colour) {
    Opened seen;
    ModalAnswerer answer([&](QWidget* dialog) {
      auto* chooser = qobject_cast<QColorDialog*>(dialog);
      if (chooser == nullptr) {
        return close_unexpected(dialog);
      }
      seen = {chooser->windowTitle(),  chooser->parentWidget() != nullptr,
              chooser->isModal(),      {},
              chooser->currentColor(), {}};
      if (colour) {
        chooser->setCurrentColor(*colour);
        chooser->accept();
      } else {
        chooser->reject();
      }
    });
    click(button<QPushButton>(button_text));
    EXPECT_EQ(answer.dialogs_answered(), 1) << button_text.toStdString();
    return seen;
  }

  // Presses `button` and answers its file chooser with `path`, or cancels it.
  Opened pick_file(const QString& button_text, std::optional<QString> path) {
    Opened seen;
    ModalAnswerer answer([&](QWidget* dialog) {
      auto* chooser = qobject_cast<QFileDialog*>(dialog);
      if (chooser == nullptr) {
        return close_unexpected(dialog);
      }
      seen = {chooser->windowTitle(),
              chooser->parentWidget() != nullptr,
              chooser->isModal(),
              chooser->nameFilters(),
              {},
              chooser->directory().absolutePath()};
      EXPECT_EQ(chooser->fileMode(), QFileDialog::ExistingFile);
      if (path) {
        answer_file_chooser(chooser, *path);
      } else {
        chooser->reject();
      }
    });
    click(button<QPushButton>(button_text));
    EXPECT_EQ(answer.dialogs_answered(), 1) << button_text.toStdString();
    return seen;
  }

  // Saves an 8 by 8 picture of one colour in the test's directory and returns its full path. With
  // a single colour, scaling cannot change what a preview pixel should be, so tests can compare it
  // exactly. The format follows the name's suffix, and an existing file of that name is
  // overwritten.
  QString write_picture(const QString& name, QColor colour) {
    QImage picture(8, 8, QImage::Format_RGBA8888);
    picture.fill(colour);
    EXPECT_TRUE(picture.save(file(name)));
    return file(name);
  }
};

// ---------------------------------------------------------------- colours

struct ColourCase {
  const char* button;
  std::string render::DesignSettings::*field;
};

const ColourCase kColourButtons[] = {
    {"Stripe Color", &render::DesignSettings::stripe_color},
    {"Stripe Border Color", &render::DesignSettings::stripe_border_color},
    {"Shape Color", &render::DesignSettings::shape_color},
    {"Shape Border Color", &render::DesignSettings::shape_border_color},
    {"Background Color", &render::DesignSettings::bg_color},
};

// The five buttons share one editor, so colours picked earlier stay in the design as the loop goes
// on. The picked colour has hex digits that are letters, so comparing with "#12abcd" also pins the
// lower case of the stored text.
TEST_F(Pickers, ColourIsStoredAsTheChooserGivesItAndRefreshes) {
  for (const ColourCase& c : kColourButtons) {
    SCOPED_TRACE(c.button);
    qint64 mark = refresh_mark();
    // Taken before the pick, which overwrites the field.
    const QColor before(QString::fromStdString(design().*c.field));
    const Opened first = pick_colour(c.button, QColor(0x12, 0xab, 0xcd));
    EXPECT_EQ(first.title, "Choose Color");
    EXPECT_FALSE(first.has_parent);
    EXPECT_TRUE(first.modal);
    EXPECT_EQ(first.shown_colour, before);
    EXPECT_EQ(design().*c.field, "#12abcd");
    EXPECT_NE(refresh_mark(), mark);

    // The chooser opens at the field's colour, and the same colour again is stored and
    // refreshed all the same.
    mark = refresh_mark();
    const Opened again = pick_colour(c.button, QColor(0x12, 0xab, 0xcd));
    EXPECT_EQ(again.shown_colour, QColor(0x12, 0xab, 0xcd));
    EXPECT_EQ(design().*c.field, "#12abcd");
    EXPECT_NE(refresh_mark(), mark);
  }
}

// "#FF0000" and "#ff0000" are the same colour but different text. The stored text must change and
// the previews must refresh, so neither step may be skipped because the colour is equal. The
// ASSERT stops the test if the default is another text, as the case would then show nothing.
TEST_F(Pickers, DefaultRedPickedAgainIsStoredInTheChoosersLowerCase) {
  ASSERT_EQ(design().stripe_color, "#FF0000");
  const qint64 mark = refresh_mark();
  pick_colour("Stripe Color", QColor(255, 0, 0));
  EXPECT_EQ(design().stripe_color, "#ff0000");
  EXPECT_NE(refresh_mark(), mark);
}

// At x 42 the pixel is in the middle of the stripe, (22 + 62) / 2. At x 23 it is the middle one of
// the left border's pixels 22, 23 and 24, and x 120 is well to the right of the stripe. Each pixel
// is read right after its own pick, while earlier picks stay in place.
TEST_F(Pickers, PickedColoursShowInThePreviews) {
  // Default single stripe: x 22..62, a 3-pixel border inside its edges.
  const struct {
    const char* button;
    QPoint pixel;
  } cases[] = {
      {"Stripe Color", {42, 128}},
      {"Stripe Border Color", {23, 128}},
      {"Background Color", {120, 128}},
  };
  for (const auto& c : cases) {
    const QColor picked(0x30, 0x60, 0x90);
    pick_colour(c.button, picked);
    EXPECT_EQ(preview_pixel(1, c.pixel.x(), c.pixel.y()), picked)
        << c.button << " at (" << c.pixel.x() << ", " << c.pixel.y() << ")";
  }
}

// Comparing the whole snapshot also catches a cancel that writes to some other field. An unchanged
// mark means that the first preview is still the same image, not an equal one drawn again.
TEST_F(Pickers, CancelledColourWritesNothingAndDoesNotRefresh) {
  for (const ColourCase& c : kColourButtons) {
    SCOPED_TRACE(c.button);
    const auto before = snapshot(design());
    const qint64 mark = refresh_mark();
    pick_colour(c.button, std::nullopt);
    EXPECT_EQ(snapshot(design()), before);
    EXPECT_EQ(refresh_mark(), mark);
  }
}

// ---------------------------------------------------------------- files

struct FileCase {
  const char* button;
  const char* title;
  const char* file_type;
  std::string render::DesignSettings::*field;
};

// The picker's own pattern first, then every format that the decoders read, then all files.
void expect_picture_patterns(const QStringList& patterns, const QString& first) {
  ASSERT_EQ(patterns.size(), 3) << patterns.join(";;").toStdString();
  EXPECT_EQ(patterns[0], first);
  EXPECT_TRUE(patterns[1].startsWith("All Pictures (")) << patterns[1].toStdString();
  QStringList suffixes{"png", "jpg", "jpeg", "bmp", "ppm"};
  for (const QByteArray& format : QImageReader::supportedImageFormats()) {
    suffixes << QString::fromLatin1(format);
  }
  for (const QString& suffix : suffixes) {
    EXPECT_TRUE(patterns[1].contains("*." + suffix + " ") ||
                patterns[1].contains("*." + suffix + ")"))
        << suffix.toStdString() << " missing from " << patterns[1].toStdString();
  }
  EXPECT_EQ(patterns[2], "All Files (*)");
}

const FileCase kFileButtons[] = {
    {"Stripe Image", "Select Stripe Image", "Image Files (*.png *.jpg *.jpeg)",
     &render::DesignSettings::stripe_image_path},
    {"Shape Image", "Select Shape Image", "Image Files (*.png)",
     &render::DesignSettings::shape_image_path},
    {"Background Image", "Select Background Image", "Image Files (*.png *.jpg *.jpeg)",
     &render::DesignSettings::bg_image_path},
    {"Dirt Texture", "Select Texture Image", "Image Files (*.png)",
     &render::DesignSettings::texture_image_path},
    {"Wear Texture", "Select Wear Texture Image", "Image Files (*.png)",
     &render::DesignSettings::wear_texture_path},
};

std::string render::DesignSettings::*field_of(const char* button) {
  for (const FileCase& c : kFileButtons) {
    if (std::string_view(c.button) == button) {
      return c.field;
    }
  }
  ADD_FAILURE() << "no picture button " << button;
  return kFileButtons[0].field;
}

TEST_F(Pickers, FileChooserPathIsStoredThenCancelEmptiesItAndBothRefresh) {
  const QString picture = write_picture("picture.png", Qt::green);
  for (const FileCase& c : kFileButtons) {
    SCOPED_TRACE(c.button);
    qint64 mark = refresh_mark();
    const Opened opened = pick_file(c.button, picture);
    EXPECT_EQ(opened.title, c.title);
    expect_picture_patterns(opened.file_types, c.file_type);
    EXPECT_FALSE(opened.has_parent);
    EXPECT_TRUE(opened.modal);
    EXPECT_EQ(design().*c.field, picture.toStdString());
    EXPECT_NE(refresh_mark(), mark);

    mark = refresh_mark();
    pick_file(c.button, std::nullopt);
    EXPECT_EQ(design().*c.field, "");
    EXPECT_NE(refresh_mark(), mark);
  }
}

// A chooser opens in the folder of its current picture, else in the folder where it was
// last answered, remembered for the next run; each chooser remembers its own.
TEST_F(Pickers, FileChooserOpensAtItsPictureElseItsLastFolder) {
  ASSERT_TRUE(QDir(file("")).mkpath("a") && QDir(file("")).mkpath("b"));
  const QString here = QDir::currentPath();
  const QString one = write_picture("a/one.png", Qt::red);
  const QString two = write_picture("b/two.png", Qt::blue);
  const struct {
    const char* label;
    const char* button;
    std::optional<QString> answer;
    QString opens_in;
  } steps[] = {
      {"never used: the working folder", "Stripe Image", one, here},
      {"at its picture", "Stripe Image", two, here + "/a"},
      {"at its new picture", "Stripe Image", std::nullopt, here + "/b"},
      {"no picture: the last folder", "Stripe Image", std::nullopt, here + "/b"},
      {"another chooser", "Shape Image", std::nullopt, here},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.label);
    EXPECT_EQ(pick_file(step.button, step.answer).folder, step.opens_in);
  }

  // The next run, with a new window.
  QWidget window;
  ui::ImagePreviewGenerator next(&window);
  QString opened_in;
  ModalAnswerer answer([&](QWidget* dialog) {
    opened_in = qobject_cast<QFileDialog*>(dialog)->directory().absolutePath();
    static_cast<QDialog*>(dialog)->reject();
  });
  for (auto* candidate : window.findChildren<QPushButton*>()) {
    if (candidate->text() == "Stripe Image") {
      click(candidate);
    }
  }
  EXPECT_EQ(opened_in, here + "/b");
}

// The check box stays ticked after the cancel, so it is the empty path alone that brings back the
// rectangles. QImage compares by content, so images drawn anew match the ones from the start
// although their cache keys differ.
TEST_F(Pickers, StripePictureShowsWhileTickedAndCancelBringsBackTheRectangles) {
  const auto at_start = canvas().images();
  click(button("Use Stripe Image"));
  pick_file("Stripe Image", write_picture("stripe.png", QColor(0, 255, 0)));
  EXPECT_EQ(preview_pixel(1, 42, 128), QColor(0, 255, 0));
  pick_file("Stripe Image", std::nullopt);
  for (std::size_t slot = 0; slot < 3; ++slot) {
    EXPECT_EQ(canvas().images()[slot], at_start[slot]) << "preview " << slot + 1;
  }
}

// Choosing a picture ticks the box that makes the render read it, in the same undo step;
// a cancel leaves the box as it is, ticked or not.
TEST_F(Pickers, ChoosingAPictureTicksItsBoxInOneStepAndCancelLeavesTheBox) {
  const QString picture = write_picture("picture.png", Qt::green);
  const struct {
    const char* button;
    const char* box;
    render::BoundValue<bool> render::DesignSettings::*used;
  } cases[] = {
      {"Stripe Image", "Use Stripe Image", &render::DesignSettings::use_stripe_image},
      {"Shape Image", "Use Image as Shape", &render::DesignSettings::enable_image},
      {"Background Image", "Use Background Image", &render::DesignSettings::use_bg_image},
      {"Dirt Texture", "Apply Dirt Effect", &render::DesignSettings::apply_dirt_effect},
      {"Wear Texture", "Apply Wear Effect", &render::DesignSettings::apply_wear_effect_var},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    QAbstractButton* box = button(c.box);
    ASSERT_FALSE(box->isChecked());
    pick_file(c.button, std::nullopt);
    EXPECT_FALSE((design().*c.used).get()) << "a cancel ticks nothing";
    EXPECT_FALSE(box->isChecked());

    pick_file(c.button, picture);
    EXPECT_TRUE((design().*c.used).get());
    EXPECT_TRUE(box->isChecked());
    editor_->undo();  // one step takes back both the picture and the tick
    EXPECT_FALSE((design().*c.used).get());
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(design().*field_of(c.button), "");
    editor_->redo();
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(design().*field_of(c.button), picture.toStdString());

    pick_file(c.button, std::nullopt);
    EXPECT_TRUE((design().*c.used).get()) << "a cancel leaves the tick";
    EXPECT_TRUE(box->isChecked());
    click(box);
    ASSERT_FALSE((design().*c.used).get());
  }
}

// The background picture shows as soon as it is chosen.
TEST_F(Pickers, ChosenBackgroundPictureShowsAtOnce) {
  pick_file("Background Image", write_picture("background.png", QColor(0, 0, 255)));
  EXPECT_EQ(preview_pixel(1, 120, 128), QColor(0, 0, 255));
  EXPECT_EQ(preview_pixel(3, 255, 255), QColor(0, 0, 255));
}

// The pick is a button press: its failure is told in a warning box and on the canvas.
// Slider steps after it fail the same way, shown on the canvas, without a box.
TEST_F(Pickers, UndecodablePictureFailsTheRefreshUntilItsCheckBoxIsCleared) {
  const QString broken = file("broken.png");
  {
    QFile out(broken);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("this is no picture");
  }
  const auto at_start = canvas().images();
  click(button("Use Stripe Image"));

  QString warning;
  {
    ModalAnswerer answer([&](QWidget* dialog) {
      if (auto* chooser = qobject_cast<QFileDialog*>(dialog)) {
        answer_file_chooser(chooser, broken);
      } else if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        warning = box->windowTitle() + "|" + box->text();
        box->accept();
      } else {
        close_unexpected(dialog);
      }
    });
    testing::internal::CaptureStderr();
    click(button<QPushButton>("Stripe Image"));
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer.dialogs_answered(), 2);
    // One line from the handler, naming the file (Qt may add its own notes about dialogs).
    EXPECT_EQ(count_lines_with(reported, "broken.png"), 1) << reported;
    EXPECT_EQ(count_lines_with(reported, "Button \"Stripe Image\" failed: "), 1) << reported;
  }
  EXPECT_EQ(design().stripe_image_path, broken.toStdString()) << "the pick is kept";
  EXPECT_FALSE(canvas().showing());
  const QString why = "cannot read picture \"" + broken + "\"";
  EXPECT_TRUE(warning.startsWith("Cannot Open Picture|The previews cannot be drawn: " + why))
      << warning.toStdString();
  EXPECT_TRUE(canvas().failure().startsWith("The previews cannot be drawn.\nC" + why.mid(1)))
      << canvas().failure().toStdString();

  // Every later refresh fails the same way until the cause is gone.
  {
    ModalAnswerer no_box([](QWidget* dialog) { close_unexpected(dialog); });
    testing::internal::CaptureStderr();
    press_key(slider("stripe_width")->slider(), Qt::Key_Left);
    EXPECT_FALSE(canvas().showing());
    EXPECT_TRUE(canvas().failure().contains(why.mid(1)));
    press_key(slider("stripe_width")->slider(), Qt::Key_Right);
    EXPECT_EQ(count_lines_with(testing::internal::GetCapturedStderr(), "broken.png"), 2);

    testing::internal::CaptureStderr();
    click(button("Use Stripe Image"));
    EXPECT_EQ(count_lines_with(testing::internal::GetCapturedStderr(), "failed"), 0);
  }
  EXPECT_TRUE(canvas().showing());
  EXPECT_EQ(canvas().failure(), "");
  for (std::size_t slot = 0; slot < 3; ++slot) {
    EXPECT_EQ(canvas().images()[slot], at_start[slot]) << "preview " << slot + 1;
  }
}

// Each picture button's tooltip, looked up as it shows, names the file it holds and
// says when that file is missing.
TEST_F(Pickers, PictureButtonTooltipsNameTheFileAndSayWhenItIsMissing) {
  const QString picture = write_picture("picture.png", Qt::green);
  for (const FileCase& c : kFileButtons) {
    SCOPED_TRACE(c.button);
    QPushButton* target = button<QPushButton>(c.button);
    // Sends the tooltip event first and reads the text after it, because the button looks up its
    // file when the event arrives. Reading toolTip() alone could give the text from an earlier
    // state.
    const auto tooltip = [&] {
      QHelpEvent ask(QEvent::ToolTip, QPoint(2, 2), target->mapToGlobal(QPoint(2, 2)));
      QApplication::sendEvent(target, &ask);
      return target->toolTip();
    };
    EXPECT_EQ(tooltip(), "No picture chosen.");
    pick_file(c.button, picture);
    EXPECT_EQ(tooltip(), "Picture: " + picture);
    // The file moves while the design keeps its path, so only a look at the disk can change the
    // tooltip.
    ASSERT_TRUE(QFile::rename(picture, picture + ".away"));
    EXPECT_EQ(tooltip(),
              "Picture: " + picture + "\nThis file is missing: the design goes on without it.");
    // Put back for the next button, which picks the same file; the rename at the top of its round
    // would also fail if the file were still away.
    ASSERT_TRUE(QFile::rename(picture + ".away", picture));
    pick_file(c.button, std::nullopt);
  }
}

}  // namespace
}  // namespace zev::test
