// What the controls show of the design beyond their own values: a control that has no
// effect in the design is disabled (saying why), and enabled again the moment it counts;
// each colour button shows its colour; while a picture that the design uses is missing,
// the line under the previews names it.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <string>
#include <vector>

#include "ui/missing_picture_line.h"
#include "ui/panel_driver.h"

namespace zev::test {
namespace {

using render::DesignSettings;

class DesignViews : public EditorFixture {
 protected:
  QString write_picture(const QString& name) {
    QImage picture(8, 8, QImage::Format_RGBA8888);
    picture.fill(Qt::green);
    EXPECT_TRUE(picture.save(file(name)));
    return file(name);
  }

  enum class By { kStripePicture, kShapePicture, kBackgroundPicture };
  struct Overridable {
    const char* name;
    QWidget* control;
    By by;  // the picture that takes its place
  };

  // The controls that a picture can take the place of, by what a person sees.
  std::vector<Overridable> overridable() {
    return {
        {"Stripe Color", button<QPushButton>("Stripe Color"), By::kStripePicture},
        {"Stripe Border Color", button<QPushButton>("Stripe Border Color"), By::kStripePicture},
        {"Stripe Border Size", slider("stripe_border_size"), By::kStripePicture},
        {"shape menu", root()->findChild<QComboBox*>("shape_type"), By::kShapePicture},
        {"Shape Color", button<QPushButton>("Shape Color"), By::kShapePicture},
        {"Shape Border Color", button<QPushButton>("Shape Border Color"), By::kShapePicture},
        {"Shape Border Size", slider("shape_border_size"), By::kShapePicture},
        {"Background Color", button<QPushButton>("Background Color"), By::kBackgroundPicture},
        {"Use Transparent Background", button("Use Transparent Background"),
         By::kBackgroundPicture},
    };
  }

  ui::MissingPictureLine& missing_line() {
    auto* line = root()->findChild<ui::MissingPictureLine*>("missing_pictures");
    EXPECT_NE(line, nullptr);
    return *line;
  }
};

struct StateCase {
  const char* label;
  bool use_stripe_picture;
  const char* stripe_picture;  // "": none; otherwise a file name, "gone.png" never exists
  bool use_shape_picture;
  const char* shape_picture;
  bool use_background_picture;
  const char* background_picture;
  bool stripe_controls_on;
  bool shape_controls_on;
  bool background_controls_on;
};

TEST_F(DesignViews, AControlIsEnabledExactlyWhileItHasAnEffect) {
  write_picture("stripe.png");
  write_picture("shape.png");
  write_picture("background.png");
  const StateCase cases[] = {
      {"defaults", false, "", false, "", false, "", true, true, true},
      {"stripe picture ticked without a picture", true, "", false, "", false, "", true, true, true},
      {"stripe picture chosen, not ticked", false, "stripe.png", false, "", false, "", true, true,
       true},
      {"stripe picture used", true, "stripe.png", false, "", false, "", false, true, true},
      {"stripe picture ticked but missing", true, "gone.png", false, "", false, "", true, true,
       true},
      {"picture shape ticked without a picture", false, "", true, "", false, "", true, true, true},
      {"shape picture chosen, not ticked", false, "", false, "shape.png", false, "", true, true,
       true},
      {"picture is the shape", false, "", true, "shape.png", false, "", true, false, true},
      {"shape picture ticked but missing", false, "", true, "gone.png", false, "", true, true,
       true},
      {"background picture ticked without a picture", false, "", false, "", true, "", true, true,
       true},
      {"background picture chosen, not ticked", false, "", false, "", false, "background.png", true,
       true, true},
      {"background picture used", false, "", false, "", true, "background.png", true, true, false},
      {"background picture ticked but missing", false, "", false, "", true, "gone.png", true, true,
       true},
      {"all three pictures used", true, "stripe.png", true, "shape.png", true, "background.png",
       false, false, false},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.label);
    const auto path = [this](const char* name) {
      return *name == '\0' ? std::string() : file(name).toStdString();
    };
    design().use_stripe_image.set(c.use_stripe_picture);
    design().stripe_image_path = path(c.stripe_picture);
    design().enable_image.set(c.use_shape_picture);
    design().shape_image_path = path(c.shape_picture);
    design().use_bg_image.set(c.use_background_picture);
    design().bg_image_path = path(c.background_picture);
    editor_->generate_previews();
    for (const auto& [name, control, by] : overridable()) {
      ASSERT_NE(control, nullptr) << name;
      const bool expected = by == By::kStripePicture  ? c.stripe_controls_on
                            : by == By::kShapePicture ? c.shape_controls_on
                                                      : c.background_controls_on;
      EXPECT_EQ(control->isEnabled(), expected) << name;
      EXPECT_EQ(control->toolTip().startsWith("No effect while the "), !expected) << name;
    }
    // What the picture does not replace stays usable whatever it is.
    for (const char* always :
         {"Stripe Image", "Use Stripe Image", "Shape Image", "Use Image as Shape",
          "Retain Aspect Ratio", "Background Image", "Use Background Image"}) {
      EXPECT_TRUE(button(always)->isEnabled()) << always;
    }
    for (const char* always : {"stripe_height", "stripe_width", "shape_size"}) {
      EXPECT_TRUE(slider(always)->isEnabled()) << always;
    }
  }
}

// Ticking and unticking the box, as a person does, turns the controls off and on at once.
TEST_F(DesignViews, TheControlsComeBackTheMomentThePictureStopsCounting) {
  design().shape_image_path = write_picture("shape.png").toStdString();
  editor_->generate_previews();
  QWidget* menu = root()->findChild<QComboBox*>("shape_type");
  ASSERT_TRUE(menu->isEnabled());
  click(button("Use Image as Shape"));
  EXPECT_FALSE(menu->isEnabled());
  click(button("Use Image as Shape"));
  EXPECT_TRUE(menu->isEnabled());

  click(button("Use Image as Shape"));
  ASSERT_TRUE(QFile::remove(file("shape.png")));
  press_key(slider("shape_size")->slider(), Qt::Key_Left);  // the next refresh
  EXPECT_TRUE(menu->isEnabled()) << "a missing picture is not the shape";
}

QColor swatch_colour(QPushButton* button) {
  const QImage swatch = button->icon().pixmap(button->iconSize()).toImage();
  return swatch.pixelColor(swatch.width() / 2, swatch.height() / 2);
}

TEST_F(DesignViews, EachColourButtonShowsItsColourAsItChanges) {
  const struct {
    const char* button;
    std::string DesignSettings::*field;
  } cases[] = {
      {"Stripe Color", &DesignSettings::stripe_color},
      {"Stripe Border Color", &DesignSettings::stripe_border_color},
      {"Shape Color", &DesignSettings::shape_color},
      {"Shape Border Color", &DesignSettings::shape_border_color},
      {"Background Color", &DesignSettings::bg_color},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    QPushButton* target = button<QPushButton>(c.button);
    EXPECT_EQ(swatch_colour(target), QColor(QString::fromStdString(design().*c.field)));
    design().*c.field = "#12abcd";
    editor_->generate_previews();
    EXPECT_EQ(swatch_colour(target), QColor(0x12, 0xab, 0xcd));
  }
  // The changed design is let go without saving it.
  press("Ctrl+N", {answer_box(QMessageBox::Discard)});
  EXPECT_EQ(swatch_colour(button<QPushButton>("Stripe Color")), QColor(255, 0, 0));
}

// Only a picture that the design uses, and that is missing, is named; the render goes on
// without it all the same.
TEST_F(DesignViews, TheLineUnderThePreviewsNamesEachMissingPictureInUse) {
  const std::string gone = file("gone.png").toStdString();
  const std::string there = write_picture("there.png").toStdString();
  const struct {
    const char* label;
    std::string stripe;
    bool use_stripe;
    std::string dirt;
    bool apply_dirt;
    std::string shown;  // empty: the line is hidden
  } cases[] = {
      {"nothing chosen", "", true, "", true, ""},
      {"pictures there", there, true, there, true, ""},
      {"missing but not used", gone, false, gone, false, ""},
      {"one missing", gone, true, there, true,
       "Missing picture: Stripe Image \"" + gone + "\". The design goes on without it."},
      {"two missing", gone, true, gone, true,
       "Missing pictures: Stripe Image \"" + gone + "\", Dirt Texture \"" + gone +
           "\". The design goes on without them."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    design().stripe_image_path = c.stripe;
    design().use_stripe_image.set(c.use_stripe);
    design().texture_image_path = c.dirt;
    design().apply_dirt_effect.set(c.apply_dirt);
    editor_->generate_previews();
    EXPECT_TRUE(canvas().showing()) << "the render goes on without the picture";
    EXPECT_EQ(missing_line().isVisible(), !c.shown.empty());
    EXPECT_EQ(missing_line().text().toStdString(), c.shown);
    // A screen reader reads the same line.
    int read = 0;
    for (const QLabel* label : missing_line().findChildren<QLabel*>()) {
      if (label->accessibleName() == "Missing pictures") {
        EXPECT_EQ(label->accessibleDescription().toStdString(), c.shown);
        ++read;
      }
    }
    EXPECT_EQ(read, 1);
  }
}

// A path too long for one line wraps, and the line asks the window for the height of all
// its lines, so that none is cut off and nothing above it is squeezed.
TEST_F(DesignViews, ALongMissingPathWrapsAndTheLineTakesItsWholeHeight) {
  std::string path = file("").toStdString();
  for (int i = 0; i < 12; ++i) {
    path += "a_long_folder_name/";
  }
  design().use_bg_image.set(true);
  design().bg_image_path = path + "gone.png";
  editor_->generate_previews();
  const int line_spacing = QFontMetrics(missing_line().font()).lineSpacing();
  EXPECT_GE(missing_line().minimumSizeHint().height(), 3 * line_spacing);
  EXPECT_LE(missing_line().minimumSizeHint().width(), ui::PreviewCanvas::kWidth);
  // The window grows by the line's height where the screen has room for it.
  QApplication::processEvents();
  EXPECT_EQ(content()->height(), content()->sizeHint().height());
  EXPECT_FALSE(root()->findChild<QScrollArea*>()->verticalScrollBar()->isVisible());
}

}  // namespace
}  // namespace zev::test
