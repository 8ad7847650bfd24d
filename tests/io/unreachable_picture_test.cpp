// Which image paths fall back silently and which fail: only a path that names nothing
// (empty, no such file, a missing folder or a file on the way) makes its feature fall
// back; a picture that exists but cannot be reached fails with the reason, through the
// plain reader and through the store, and the message holds the whole path on one line.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "support/picture_reader.h"
#include "io/picture_store.h"
#include "io/png_writer.h"
#include "render/design_settings.h"
#include "base/error.h"
#include "base/in_quotes.h"
#include "render/pipeline.h"
#include "support/temp_folder.h"

namespace zev::io {
namespace {

namespace fs = std::filesystem;

struct PathCase {
  const char* name;
  // Makes what the case needs in `folder` beside the readable "picture.png" and gives
  // the path to read.
  std::function<std::string(const test::TempFolder& folder)> path;
  const char* reason;  // empty: the path names nothing and falls back silently
  bool root_ignores = false;
};

void PrintTo(const PathCase& c, std::ostream* out) {
  *out << c.name;
}

const PathCase kCases[] = {
    {"empty", [](const test::TempFolder&) { return std::string(); }, ""},
    {"no such file", [](const test::TempFolder& f) { return f.file("missing.png"); }, ""},
    {"missing folder on the way",
     [](const test::TempFolder& f) { return f.file("missing/picture.png"); }, ""},
    {"a file on the way", [](const test::TempFolder& f) { return f.file("picture.png/x.png"); },
     ""},
    {"dangling symlink",
     [](const test::TempFolder& f) {
       fs::create_symlink(f.file("gone.png"), f.file("dangling.png"));
       return f.file("dangling.png");
     },
     ""},
    {"symlink loop",
     [](const test::TempFolder& f) {
       fs::create_symlink(f.file("loop_b.png"), f.file("loop_a.png"));
       fs::create_symlink(f.file("loop_a.png"), f.file("loop_b.png"));
       return f.file("loop_a.png");
     },
     "symbolic links"},
    {"path over 4096 bytes to a readable picture",
     [](const test::TempFolder& f) {
       std::string path = f.path().string();
       while (path.size() <= 4100) {
         path += "/.";
       }
       return path + "/picture.png";
     },
     "too long"},
    {"NUL in the path of a readable picture",
     [](const test::TempFolder& f) { return f.file("picture.png") + std::string("\0.txt", 5); },
     "NUL"},
    {"folder without search permission",
     [](const test::TempFolder& f) {
       const fs::path locked = f.make("locked");
       write_png(render::Raster(2, 2, render::Rgba{1, 2, 3, 255}), (locked / "p.png").string());
       fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_write);
       return (locked / "p.png").string();
     },
     "ermission", true},
};

// The background of a render with `path` as its background picture, or the error.
std::string background_outcome(const render::PictureSource& pictures, const std::string& path) {
  render::DesignSettings design;
  design.use_bg_image.set(true);
  design.bg_image_path = path;
  try {
    const render::Raster with = render::create_background({design, pictures});
    design.use_bg_image.set(false);
    return with == render::create_background({design, pictures}) ? "fell back" : "shown";
  } catch (const Error& error) {
    return error.what();
  }
}

class ImagePath : public ::testing::TestWithParam<PathCase> {};

TEST_P(ImagePath, FailsWithItsReasonUnlessItNamesNothing) {
  const PathCase& c = GetParam();
  if (c.root_ignores && ::geteuid() == 0) {
    GTEST_SKIP() << "root looks into a folder whatever its permissions";
  }
  const test::TempFolder folder;
  write_png(render::Raster(2, 2, render::Rgba{9, 8, 7, 255}), folder.file("picture.png"));
  const std::string path = c.path(folder);
  const bool names_nothing = *c.reason == '\0';
  PictureStore store;
  const PictureReader reader;
  const PictureStore::Session session(store);
  for (const render::PictureSource* source :
       {static_cast<const render::PictureSource*>(&reader),
        static_cast<const render::PictureSource*>(&session)}) {
    EXPECT_EQ(render::path_counts(*source, path), !names_nothing);
    const std::string outcome = background_outcome(*source, path);
    if (names_nothing) {
      EXPECT_EQ(outcome, "fell back");
      continue;
    }
    EXPECT_NE(outcome.find(c.reason), std::string::npos) << outcome;
    EXPECT_NE(outcome.find(in_quotes(path)), std::string::npos) << outcome;
    EXPECT_EQ(outcome.find('\n'), std::string::npos) << outcome;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ImagePath, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PathCase>& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace zev::io
