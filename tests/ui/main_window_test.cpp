// The main window: title, game resource folder, the three previews in their slots,
// and the reason on the canvas after a failed refresh.

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "base/error.h"
#include "ui/game_folder.h"
#include "ui/image_preview_generator.h"
#include "ui/preview_canvas.h"

namespace zev::ui {
namespace {

// Runs each test in a fresh working directory.
class MainWindow : public ::testing::Test {
 protected:
  // The starting folder is recorded before the switch so that TearDown can go back to it. From
  // here on the relative paths in the tests, such as "wear.png" or "res/gui", resolve inside the
  // temporary folder.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    previous_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
  }
  // Leaves the temporary folder before the destructor of dir_ deletes it.
  void TearDown() override { QDir::setCurrent(previous_); }

  // Called from the test body, not from a member initializer, so the resource folder that
  // construction makes lands in the temporary folder, and a test can first place files for it to
  // meet. The returned object is local to the test and so is gone before root_, its parent widget.
  std::unique_ptr<ImagePreviewGenerator> open() {
    return std::make_unique<ImagePreviewGenerator>(&root_);
  }

  // Grabbing paints the widget into a pixmap without root_ being shown. RGB32 has no alpha, so
  // each pixel read back is opaque and can be compared with a plain colour.
  QImage canvas_on_screen(const ImagePreviewGenerator& generator) {
    return generator.canvas()
        ->grab(PreviewCanvas::drawing_area())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }

  QTemporaryDir dir_;
  QString previous_;
  QWidget root_;
};

// Read from the palette, so the expected colour follows whatever theme the tests run under.
QColor background_of(const PreviewCanvas* canvas) {
  return canvas->palette().color(canvas->backgroundRole());
}

// Source-over of a straight-alpha pixel over an opaque background, rounded.
QRgb over(const render::Rgba& p, QColor bg) {
  // Adding 127 before the division rounds to nearest: fg 100 over back 0 at alpha 129 gives (12900
  // + 127) / 255 = 51, where truncation would give 50. Alpha 0 returns back and alpha 255 returns
  // fg exactly.
  auto mix = [&](int fg, int back) { return (fg * p.a + back * (255 - p.a) + 127) / 255; };
  return qRgb(mix(p.r, bg.red()), mix(p.g, bg.green()), mix(p.b, bg.blue()));
}

// Compares the canvas with the three renders, exactly, half-transparent pixels too; gaps
// and transparent pixels show the canvas background.
void expect_canvas_shows_renders(const ImagePreviewGenerator& generator, const QImage& shown) {
  const QColor bg = background_of(generator.canvas());
  // Three slots of 256 pixels, each followed by a gap of 10: 3 * 266 = 798. Checked first, because
  // the loops below read pixels up to that edge.
  ASSERT_EQ(shown.size(), QSize(798, 256));
  for (int slot = 0; slot < 3; ++slot) {
    // Rendered afresh from the current design, so the canvas must have been refreshed since the
    // design last changed.
    const render::Raster expected = generator.create_image_with_effects(slot + 1);
    const int left = PreviewCanvas::kSlotLeft[static_cast<std::size_t>(slot)];
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        const QRgb want = over(expected.at(x, y), bg);
        const QRgb got = shown.pixel(left + x, y);
        // Stops at the first wrong pixel; otherwise one shifted slot could report tens of
        // thousands of failures.
        ASSERT_EQ(QColor(got), QColor(want))
            << "slot " << slot + 1 << " at (" << x << ", " << y << ")";
      }
    }
  }
  // One row is sampled in each gap, the last being the strip to the right of the third slot.
  for (const int gap_left : {256, 522, 788}) {
    for (int x = gap_left; x < gap_left + 10; ++x) {
      ASSERT_EQ(QColor(shown.pixel(x, 128)), bg) << "gap at x " << x;
    }
  }
}

TEST_F(MainWindow, TitleAndDefaultPreviewsInTheirSlots) {
  auto generator = open();
  EXPECT_EQ(root_.windowTitle(), "ZEV creator");
  const QImage shown = canvas_on_screen(*generator);
  expect_canvas_shows_renders(*generator, shown);
  // The single stripe of the first preview stands at x = 42, in the left third.
  EXPECT_EQ(QColor(shown.pixel(42, 128)), QColor(255, 0, 0));
  // Fixed colours, because the comparison above takes its expectation from the renderer itself and
  // would accept a wrong design drawn consistently. Slots two and three begin at x = 266 and 532.
  EXPECT_EQ(QColor(shown.pixel(128, 128)), QColor(255, 255, 255));
  EXPECT_EQ(QColor(shown.pixel(266 + 128, 128)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(shown.pixel(532 + 214, 128)), QColor(255, 0, 0));
}

TEST_F(MainWindow, TransparentPixelsShowTheCanvasBackground) {
  auto generator = open();
  generator->design().use_transparent_bg.set(true);
  generator->generate_previews();
  const QImage shown = canvas_on_screen(*generator);
  expect_canvas_shows_renders(*generator, shown);
  // The same pixel is white in the default design.
  EXPECT_EQ(QColor(shown.pixel(128, 128)), background_of(generator->canvas()));
}

TEST_F(MainWindow, HalfTransparentPixelsBlendOverTheBackgroundRoundedOnce) {
  QImage texture(37, 29, QImage::Format_ARGB32);
  for (int y = 0; y < texture.height(); ++y) {
    for (int x = 0; x < texture.width(); ++x) {
      // Red and green stay within range (36 * 7 = 252, 28 * 9 = 252), while blue and alpha wrap at
      // 256, which spreads many different alpha values over the texture.
      texture.setPixel(x, y, qRgba(x * 7, y * 9, (x * y) % 256, (x * 13 + y * 5) % 256));
    }
  }
  ASSERT_TRUE(texture.save("wear.png"));
  auto generator = open();
  generator->design().wear_texture_path = "wear.png";
  generator->design().apply_wear_effect_var.set(true);
  generator->design().wear_intensity.set(70);
  generator->design().bg_color = "#3A7FC4";
  generator->generate_previews();
  const render::Raster render = generator->create_image_with_effects(3);
  int half_transparent = 0;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      half_transparent += render.at(x, y).a > 0 && render.at(x, y).a < 255;
    }
  }
  // Guards the test itself: without enough partly transparent pixels the comparison below would
  // pass without exercising the blend.
  ASSERT_GT(half_transparent, 1000);
  expect_canvas_shows_renders(*generator, canvas_on_screen(*generator));
}

TEST_F(MainWindow, CreatesTheGameResourceFolder) {
  auto generator = open();
  // Spelled out instead of using kGameResourceFolder, so a change to that constant is noticed.
  EXPECT_TRUE(std::filesystem::is_directory("res/gui/maps/vehicles/decals/insignia"));
}

TEST_F(MainWindow, KeepsAnExistingResourceFolderAndItsFiles) {
  std::filesystem::create_directories(kGameResourceFolder);
  const auto kept = std::filesystem::path(kGameResourceFolder) / "kept.dds";
  // The temporary stream closes at the end of the statement, so the data is on disk before the
  // window opens.
  std::ofstream(kept) << "data";
  std::ofstream("res/gui/notes.txt") << "more";
  auto generator = open();
  std::ifstream in(kept);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "data");
  EXPECT_TRUE(std::filesystem::exists("res/gui/notes.txt"));
}

TEST_F(MainWindow, StartUpFailsWhenAFileBlocksTheResourceFolder) {
  std::filesystem::create_directories("res/gui");
  // A regular file in the middle of the path keeps the folders below it from being created. The
  // error must still name the whole folder wanted.
  std::ofstream("res/gui/maps") << "a file where a folder belongs";
  try {
    open();
    FAIL() << "construction did not fail";
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find("res/gui/maps/vehicles/decals/insignia"),
              std::string::npos)
        << error.what();
  }
}

// In place of the previews, the canvas says what failed, with which file and why: dark
// text on the light base colour, no pixel of the previews left.
TEST_F(MainWindow, FailedRefreshShowsWhyOnTheCanvasUntilTheNextSuccess) {
  auto generator = open();
  // The file exists but cannot be decoded, so this is a failed read and not a missing picture.
  std::ofstream("damaged.png") << "not a picture";
  generator->design().bg_image_path = "damaged.png";
  generator->design().use_bg_image.set(true);
  try {
    generator->generate_previews();
    FAIL() << "the refresh did not fail";
  } catch (const Error& error) {
    // rfind from position 0 can match only at the start, so this checks a prefix and leaves the
    // decoder's own reason open.
    EXPECT_EQ(std::string(error.what())
                  .rfind("the previews cannot be drawn: cannot read picture "
                         "\"damaged.png\": ",
                         0),
              0u)
        << error.what();
  }
  EXPECT_FALSE(generator->canvas()->showing());
  EXPECT_TRUE(generator->canvas()->failure().startsWith(
      "The previews cannot be drawn.\nCannot read picture \"damaged.png\": "))
      << generator->canvas()->failure().toStdString();
  const QImage shown = canvas_on_screen(*generator);
  const QColor base = generator->canvas()->palette().color(QPalette::Base);
  int text_pixels = 0;
  int base_pixels = 0;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      const QColor pixel(shown.pixel(x, y));
      // Pure red is the stripe colour of the default previews, so one such pixel would mean an old
      // preview is still showing.
      ASSERT_NE(pixel, QColor(255, 0, 0)) << "a preview pixel at (" << x << ", " << y << ")";
      text_pixels += pixel.lightness() < 96 ? 1 : 0;
      base_pixels += pixel == base ? 1 : 0;
    }
  }
  EXPECT_GT(text_pixels, 300);
  // At least 80 percent of the area must be plain base colour, 163430 of 204288 pixels. Smoothed
  // glyph edges may fall in neither count.
  EXPECT_GT(base_pixels, shown.width() * shown.height() * 8 / 10);

  // The path still names the damaged file; switching its use off is enough for the refresh to
  // succeed.
  generator->design().use_bg_image.set(false);
  generator->generate_previews();
  EXPECT_TRUE(generator->canvas()->showing());
  EXPECT_EQ(generator->canvas()->failure(), "");
  expect_canvas_shows_renders(*generator, canvas_on_screen(*generator));
}

TEST_F(MainWindow, RefreshShowsAFileChangedOnDisk) {
  auto generator = open();
  QImage green(256, 256, QImage::Format_RGB32);
  green.fill(QColor(0, 255, 0));
  // BMP: the same length for every colour. The content, not the name, gives the format.
  ASSERT_TRUE(green.save("bg.png", "BMP"));
  generator->design().bg_image_path = "bg.png";
  generator->design().use_bg_image.set(true);
  generator->generate_previews();
  EXPECT_EQ(QColor(canvas_on_screen(*generator).pixel(128, 128)), QColor(0, 255, 0));
  // Rewritten in place with the same length and the old modification time: only the
  // bytes tell the change.
  const auto written = std::filesystem::last_write_time("bg.png");
  const auto length = std::filesystem::file_size("bg.png");
  green.fill(QColor(0, 0, 255));
  ASSERT_TRUE(green.save("bg.png", "BMP"));
  ASSERT_EQ(std::filesystem::file_size("bg.png"), length);
  // Restored after the save, which sets a new time. With length and time both equal, a cache keyed
  // on them would still show green.
  std::filesystem::last_write_time("bg.png", written);
  generator->generate_previews();
  EXPECT_EQ(QColor(canvas_on_screen(*generator).pixel(128, 128)), QColor(0, 0, 255));
}

}  // namespace
}  // namespace zev::ui
