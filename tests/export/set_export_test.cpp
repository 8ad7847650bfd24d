// One export: prompt, then render, write and announce each file in turn, then the DDS
// script, then the closing box; and where each kind of failure stops it.

#include "export/set_export.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "export/support_files.h"
#include "io/picture_reader.h"
#include "render/error.h"
#include "support/fake_pictures.h"
#include "support/pixel_checks.h"
#include "support/stand_in_python.h"

namespace zev::set_export {
namespace {

constexpr int kNoPython = -1;

// A different picture for each column count, with every alpha value and colour under
// alpha 0, so a premultiplied or swapped write cannot pass.
render::Raster pattern(int columns) {
  render::Raster image(256, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      image.at(x, y) = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                        static_cast<std::uint8_t>(50 * columns),
                        static_cast<std::uint8_t>((x + 3 * y + columns) % 256)};
    }
  }
  return image;
}

void expect_same_pixels(const render::Raster& actual, const render::Raster& expected) {
  ASSERT_EQ(actual.width(), expected.width());
  ASSERT_EQ(actual.height(), expected.height());
  for (int y = 0; y < expected.height(); ++y) {
    for (int x = 0; x < expected.width(); ++x) {
      ASSERT_EQ(actual.at(x, y), expected.at(x, y)) << test::where(x, y);
    }
  }
}

std::string replaced(std::string text, const std::string& key, const std::string& value) {
  for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size())) {
    text.replace(at, key.size(), value);
  }
  return text;
}

// Writes straight to the standard output file, past any buffer, as a child process does.
void say(const std::string& line) {
  ASSERT_EQ(::write(STDOUT_FILENO, line.data(), line.size()), static_cast<ssize_t>(line.size()));
}

// Runs in a fresh working directory (with an empty folder "sets") and records every step
// on standard output, unbuffered: the prompt, each render, the stand-in DDS script with
// the PNG files it sees, and the boxes. The export's own lines fall in between only if
// each is flushed as it is written.
class SetExportTest : public ::testing::Test {
 protected:
  test::TempFolder temp_{"zev-export"};
  std::filesystem::path work_ = temp_.make("work");
  std::filesystem::path sets_ = temp_.make("work/sets");
  test::ScopedWorkingDirectory cwd_{work_};

  struct Outcome {
    std::string output;
    std::optional<std::string> error;
  };

  Outcome export_with(std::optional<std::string> answer, int failing_render = 0) {
    const ExportDialogs dialogs = {
        .ask_set_name =
            [answer] {
              say("prompt\n");
              return answer;
            },
        .warn_no_name = [] { say("warning\n"); },
        .announce_set_created = [] { say("Set Created\n"); },
        .warn_conversion_failed =
            [](const std::string& name) { say("not converted: " + name + "\n"); },
    };
    const RenderInsignia render = [failing_render](int columns) {
      say("render " + std::to_string(columns) + "\n");
      if (columns == failing_render) {
        throw Error("render failed at " + std::to_string(columns));
      }
      return pattern(columns);
    };
    Outcome outcome;
    testing::internal::CaptureStdout();
    try {
      export_set(render, dialogs);
    } catch (const Error& error) {
      outcome.error = error.what();
    }
    outcome.output = testing::internal::GetCapturedStdout();
    return outcome;
  }

  std::set<std::string> files_in_work() const {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(work_)) {
      if (entry.is_regular_file()) {
        files.insert(std::filesystem::relative(entry.path(), work_).string());
      }
    }
    return files;
  }
};

const char* const kSeesThePngs =
    "printf 'python %s sees ' \"$(basename \"$1\")\"; "
    "for f in *.png; do printf '[%s]' \"$f\"; done; echo";

struct ExportCase {
  const char* label;
  std::optional<std::string> answer;
  int python_status;   // kNoPython: none on the search path
  int failing_render;  // 0: every render succeeds
  std::set<std::string> files;
  std::string output;                  // {script}: the DDS script's path
  std::optional<std::string> failure;  // part of the reported failure, if any
};

TEST_F(SetExportTest, StepsFilesAndLinesForEachOutcome) {
  const std::string saved_all =
      "prompt\nrender 1\nSaved Eagle_1.png\nrender 2\nSaved Eagle_2.png\n"
      "render 3\nSaved Eagle_3.png\n";
  const std::set<std::string> eagle = {"Eagle_1.png", "Eagle_2.png", "Eagle_3.png"};
  const ExportCase cases[] = {
      {"main path", "Eagle", 0, 0, eagle,
       saved_all + "python badgepress.py sees [Eagle_1.png][Eagle_2.png][Eagle_3.png]\n"
                   "Set Created\n",
       std::nullopt},
      {"DDS script fails", "Eagle", 1, 0, eagle,
       saved_all +
           "python badgepress.py sees [Eagle_1.png][Eagle_2.png][Eagle_3.png]\n"
           "Error running badgepress.py: Command '['python', '{script}']' returned non-zero "
           "exit status 1.\nnot converted: Eagle\n",
       std::nullopt},
      {"no python", "Eagle", kNoPython, 0, eagle, saved_all, "cannot start"},
      {"cancelled", std::nullopt, 0, 0, {}, "prompt\nwarning\n", std::nullopt},
      {"empty name", "", 0, 0, {}, "prompt\nwarning\n", std::nullopt},
      {"missing folder",
       "missing/Eagle",
       0,
       0,
       {},
       "prompt\nrender 1\n",
       "\"missing/Eagle_1.png\""},
      {"existing folder",
       "sets/Eagle",
       0,
       0,
       {"sets/Eagle_1.png", "sets/Eagle_2.png", "sets/Eagle_3.png"},
       "prompt\nrender 1\nSaved sets/Eagle_1.png\nrender 2\nSaved sets/Eagle_2.png\n"
       "render 3\nSaved sets/Eagle_3.png\npython badgepress.py sees [*.png]\nSet Created\n",
       std::nullopt},
      {"ends in .png",
       "Eagle.png",
       0,
       0,
       {"Eagle.png_1.png", "Eagle.png_2.png", "Eagle.png_3.png"},
       "prompt\nrender 1\nSaved Eagle.png_1.png\nrender 2\nSaved Eagle.png_2.png\n"
       "render 3\nSaved Eagle.png_3.png\n"
       "python badgepress.py sees [Eagle.png_1.png][Eagle.png_2.png][Eagle.png_3.png]\n"
       "Set Created\n",
       std::nullopt},
      {"spaces only",
       "  ",
       0,
       0,
       {"  _1.png", "  _2.png", "  _3.png"},
       "prompt\nrender 1\nSaved   _1.png\nrender 2\nSaved   _2.png\nrender 3\nSaved   _3.png\n"
       "python badgepress.py sees [  _1.png][  _2.png][  _3.png]\nSet Created\n",
       std::nullopt},
      {"first render fails", "Eagle", 0, 1, {}, "prompt\nrender 1\n", "render failed at 1"},
      {"second render fails",
       "Eagle",
       0,
       2,
       {"Eagle_1.png"},
       "prompt\nrender 1\nSaved Eagle_1.png\nrender 2\n",
       "render failed at 2"},
  };
  const std::string script = (sibling_tools::base_directory() / "badgepress.py").string();
  for (const ExportCase& c : cases) {
    SCOPED_TRACE(c.label);
    const test::TempFolder python_folder("zev-python");
    std::optional<test::StandInPython> python;
    std::optional<test::ScopedEnvironment> no_python;
    if (c.python_status == kNoPython) {
      no_python.emplace("PATH", (python_folder.path() / "empty").string());
    } else {
      python.emplace(python_folder.path(), c.python_status, kSeesThePngs);
    }

    const Outcome outcome = export_with(c.answer, c.failing_render);

    EXPECT_EQ(outcome.output, replaced(c.output, "{script}", script));
    EXPECT_EQ(files_in_work(), c.files);
    EXPECT_EQ(outcome.error.has_value(), c.failure.has_value()) << outcome.error.value_or("");
    if (outcome.error && c.failure) {
      EXPECT_NE(outcome.error->find(*c.failure), std::string::npos) << *outcome.error;
    }
    for (const std::string& file : c.files) {
      std::filesystem::remove(work_ / file);
    }
  }
}

TEST_F(SetExportTest, WrittenFilesAreRgbaPngsWithoutAncillaryChunksHoldingTheRenders) {
  const test::StandInPython python(temp_.path() / "python", 0);
  ASSERT_EQ(export_with("Eagle").error, std::nullopt);
  for (int columns = 1; columns <= 3; ++columns) {
    const std::string file = "Eagle_" + std::to_string(columns) + ".png";
    SCOPED_TRACE(file);
    const std::string bytes = test::read_text(work_ / file);
    ASSERT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
    std::vector<std::string> chunk_types;
    std::string header;
    for (std::size_t at = 8; at + 8 <= bytes.size();) {
      const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
      const std::size_t length =
          (std::size_t{byte(0)} << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
      const std::string type = bytes.substr(at + 4, 4);
      if (type == "IHDR") {
        header = bytes.substr(at + 8, length);
      }
      if (chunk_types.empty() || chunk_types.back() != type) {
        chunk_types.push_back(type);
      }
      at += 12 + length;
    }
    EXPECT_EQ(chunk_types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    // 256 x 256, bit depth 8, colour type 6, default compression and filter, no interlace.
    EXPECT_EQ(header, std::string("\0\0\1\0\0\0\1\0\x08\x06\0\0\0", 13));
    expect_same_pixels(io::PictureReader().read(file)->pixels, pattern(columns));
  }
}

TEST_F(SetExportTest, FilesOfTheSameNameAreReplacedUpToAFailedRender) {
  const test::StandInPython python(temp_.path() / "python", 0);
  std::ofstream(work_ / "Eagle_1.png") << "earlier set";
  std::ofstream(work_ / "Eagle_2.png") << "earlier set";
  EXPECT_TRUE(export_with("Eagle", 2).error);
  expect_same_pixels(io::PictureReader().read("Eagle_1.png")->pixels, pattern(1));
  EXPECT_EQ(test::read_text(work_ / "Eagle_2.png"), "earlier set");
  EXPECT_FALSE(python.ran());
}

// A write cut short (here by a file size limit, as a full disk would) leaves the earlier
// file of that name whole and no partial file beside it.
TEST_F(SetExportTest, AFailedWriteKeepsTheEarlierFileIntactAndLeavesNoPartialFile) {
  const test::StandInPython python(temp_.path() / "python", 0);
  std::ofstream(work_ / "Eagle_1.png") << "earlier set";
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small_limit = old_limit;
  small_limit.rlim_cur = 100;
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small_limit), 0);
  const Outcome outcome = export_with("Eagle");
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(outcome.output, "prompt\nrender 1\n");
  ASSERT_TRUE(outcome.error);
  EXPECT_NE(outcome.error->find("Eagle_1.png"), std::string::npos) << *outcome.error;
  EXPECT_EQ(files_in_work(), std::set<std::string>{"Eagle_1.png"});
  EXPECT_EQ(test::read_text(work_ / "Eagle_1.png"), "earlier set");
  EXPECT_FALSE(python.ran());
}

}  // namespace
}  // namespace zev::set_export
