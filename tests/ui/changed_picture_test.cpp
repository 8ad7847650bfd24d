// Picture files changed on disk while the editor runs: whichever way a file changes, the
// next slider step shows exactly what a render from the files as they are now gives
// (what zev-render writes), or an empty canvas where that render fails.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QSlider>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "base/error.h"
#include "render/pipeline.h"
#include "support/picture_reader.h"
#include "ui/panel_driver.h"
#include "ui/preview_canvas.h"

namespace zev::ui {
namespace {

namespace fs = std::filesystem;

// BMP stores every pixel uncompressed: two pictures of one size have the same length.
void save_bmp(int width, int height, unsigned seed, const std::string& path) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.setPixel(x, y, qRgb((x * 5 + seed * 40) % 256, (y * 3 + seed * 90) % 256, seed * 60));
    }
  }
  ASSERT_TRUE(image.save(QString::fromStdString(path), "BMP")) << path;
}

struct Change {
  const char* name;
  std::function<void(const std::string& path)> apply;
  bool root_ignores = false;  // root reads a file whatever its permissions
};

const Change kChanges[] = {
    {"rewritten in place, same length, old time",
     [](const std::string& path) {
       const auto before = fs::last_write_time(path);
       const auto length = fs::file_size(path);
       save_bmp(40, 30, 2, path);
       ASSERT_EQ(fs::file_size(path), length);
       fs::last_write_time(path, before);
     }},
    {"replaced by rename",
     [](const std::string& path) {
       save_bmp(25, 60, 3, path + ".new");
       fs::rename(path + ".new", path);
     }},
    {"damaged in place",
     [](const std::string& path) { std::ofstream(path, std::ios::trunc) << "BM damaged"; }},
    {"made unreadable", [](const std::string& path) { fs::permissions(path, fs::perms::none); },
     true},
    {"deleted", [](const std::string& path) { fs::remove(path); }},
    {"turned into a directory",
     [](const std::string& path) {
       fs::remove(path);
       fs::create_directory(path);
     }},
};

class ChangedPicture : public test::EditorFixture {
 protected:
  void step_slider() {
    QSlider* width = slider("stripe_width")->slider();
    width->setValue(width->value() == 40 ? 41 : 40);
  }

  // The canvas shows the three renders from the files as they are now, or nothing
  // where such a render fails.
  void expect_canvas_shows_files_as_they_are() {
    const io::PictureReader reader;
    try {
      for (int columns = 1; columns <= 3; ++columns) {
        const QImage expected =
            to_displayable(render::create_image_with_effects({design(), reader}, columns));
        EXPECT_EQ(canvas().images()[static_cast<std::size_t>(columns - 1)], expected)
            << columns << " columns";
      }
      EXPECT_TRUE(canvas().showing());
    } catch (const Error&) {
      EXPECT_FALSE(canvas().showing());
    }
  }
};

// One file serves as background, stripe and shape picture at once, so that every kept
// picture and scaled result of it must give way.
TEST_F(ChangedPicture, NextSliderStepShowsTheFileAsItIsNow) {
  const std::string path = file("picture.bmp").toStdString();
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.name);
    if (change.root_ignores && ::geteuid() == 0) {
      continue;
    }
    if (fs::is_directory(path)) {
      fs::remove(path);
    }
    save_bmp(40, 30, 1, path);
    design().use_bg_image.set(true);
    design().bg_image_path = path;
    design().use_stripe_image.set(true);
    design().stripe_image_path = path;
    design().enable_image.set(true);
    design().shape_image_path = path;
    step_slider();
    ASSERT_TRUE(canvas().showing());
    expect_canvas_shows_files_as_they_are();

    change.apply(path);
    step_slider();
    expect_canvas_shows_files_as_they_are();
    std::error_code ignored;  // the change may have removed the file
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
  }
}

}  // namespace
}  // namespace zev::ui
