// The colour chooser and the five file choosers, answered from the test: what each
// dialog is given, what comes back is stored unchanged, then the previews refresh; a
// cancelled colour writes nothing and does not refresh; a cancelled file empties its
// path and refreshes; an undecodable file makes the refresh fail until it is undone.

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QHelpEvent>
#include <QImage>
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
};

void close_unexpected(QWidget* dialog) {
  ADD_FAILURE() << "unexpected dialog \"" << dialog->windowTitle().toStdString() << '"';
  if (auto* modal = qobject_cast<QDialog*>(dialog)) {
    modal->reject();
  }
}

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
      seen = {chooser->windowTitle(),
              chooser->parentWidget() != nullptr,
              chooser->isModal(),
              {},
              chooser->currentColor()};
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
              {}};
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

TEST_F(Pickers, ColourIsStoredAsTheChooserGivesItAndRefreshes) {
  for (const ColourCase& c : kColourButtons) {
    SCOPED_TRACE(c.button);
    qint64 mark = refresh_mark();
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

TEST_F(Pickers, DefaultRedPickedAgainIsStoredInTheChoosersLowerCase) {
  ASSERT_EQ(design().stripe_color, "#FF0000");
  const qint64 mark = refresh_mark();
  pick_colour("Stripe Color", QColor(255, 0, 0));
  EXPECT_EQ(design().stripe_color, "#ff0000");
  EXPECT_NE(refresh_mark(), mark);
}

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

TEST_F(Pickers, FileChooserPathIsStoredThenCancelEmptiesItAndBothRefresh) {
  const QString picture = write_picture("picture.png", Qt::green);
  for (const FileCase& c : kFileButtons) {
    SCOPED_TRACE(c.button);
    qint64 mark = refresh_mark();
    const Opened opened = pick_file(c.button, picture);
    EXPECT_EQ(opened.title, c.title);
    EXPECT_EQ(opened.file_types, QStringList{c.file_type});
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

TEST_F(Pickers, BackgroundPictureWaitsForItsCheckBox) {
  const auto at_start = canvas().images();
  pick_file("Background Image", write_picture("background.png", QColor(0, 0, 255)));
  for (std::size_t slot = 0; slot < 3; ++slot) {
    EXPECT_EQ(canvas().images()[slot], at_start[slot]) << "preview " << slot + 1;
  }
  click(button("Use Background Image"));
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
  EXPECT_TRUE(
      warning.startsWith("Button \"Stripe Image\" failed|The previews cannot be drawn: " + why))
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
    const auto tooltip = [&] {
      QHelpEvent ask(QEvent::ToolTip, QPoint(2, 2), target->mapToGlobal(QPoint(2, 2)));
      QApplication::sendEvent(target, &ask);
      return target->toolTip();
    };
    EXPECT_EQ(tooltip(), "No picture chosen.");
    pick_file(c.button, picture);
    EXPECT_EQ(tooltip(), "Picture: " + picture);
    ASSERT_TRUE(QFile::rename(picture, picture + ".away"));
    EXPECT_EQ(tooltip(),
              "Picture: " + picture + "\nThis file is missing: the design goes on without it.");
    ASSERT_TRUE(QFile::rename(picture + ".away", picture));
    pick_file(c.button, std::nullopt);
  }
}

}  // namespace
}  // namespace zev::test
