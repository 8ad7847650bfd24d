// One export: prompt (again after a refused name), the question before replacing a set,
// then render, write and announce each file in turn under the busy sign, then the DDS
// script, then the closing box; and where each kind of failure stops it.

#include "export/set_export.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <set>
#include <sstream>

#include "base/error.h"
#include "export/support_files.h"
#include "platform/platform.h"
#include "support/fake_pictures.h"
#include "support/picture_reader.h"
#include "support/pixel_checks.h"
#include "support/stand_in_python.h"

namespace zev::set_export {
namespace {

constexpr int kNoPython = -1;

// On the search path while it lives: a stand-in python that runs `extra_shell` and ends
// with `status`, or, for kNoPython, no python at all.
class PythonOnPath {
 public:
  PythonOnPath(int status, const std::string& extra_shell) {
    if (status == kNoPython) {
      no_python_.emplace("PATH", (folder_.path() / "empty").string());
    } else {
      python_.emplace(folder_.path(), status, extra_shell);
    }
  }

 private:
  const test::TempFolder folder_{"zev-python"};
  std::optional<test::StandInPython> python_;
  std::optional<test::ScopedEnvironment> no_python_;
};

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
// on standard output, unbuffered: the prompt (with its starting entry when there is one),
// the busy sign, each render, the stand-in DDS script with the PNG files it sees, and the
// boxes. The export's own lines fall in between only if each is flushed as it is written.
class SetExportTest : public ::testing::Test {
 protected:
  test::TempFolder temp_{"zev-export"};
  std::filesystem::path work_ = temp_.make("work");
  std::filesystem::path sets_ = temp_.make("work/sets");
  test::ScopedWorkingDirectory cwd_{work_};

  struct Outcome {
    std::string output;
    std::string errors;  // what the DDS script wrote on standard error, passed on
    std::optional<std::string> error;
    std::optional<ConversionFailure> not_converted;
  };

  // `answers` are given to the prompt in turn; once they run out, it is cancelled.
  Outcome export_with(std::vector<std::optional<std::string>> answers, int failing_render = 0,
                      bool replace = true) {
    std::size_t asked = 0;
    Outcome outcome;
    const ExportDialogs dialogs = {
        .ask_set_name =
            [&](const std::string& typed) {
              say(typed.empty() ? "prompt\n" : "prompt '" + typed + "'\n");
              return asked < answers.size() ? answers[asked++] : std::nullopt;
            },
        .warn_no_name = [] { say("warning\n"); },
        .warn_refused_name = [](const std::string& name) { say("refused '" + name + "'\n"); },
        .confirm_replace =
            [replace](const std::vector<std::string>& files) {
              std::string line = "replace?";
              for (const std::string& file : files) {
                line += " " + file;
              }
              say(line + (replace ? " yes\n" : " no\n"));
              return replace;
            },
        .announce_set_created = [] { say("Set Created\n"); },
        .warn_conversion_failed =
            [&outcome](const ConversionFailure& failure) {
              say("not converted: " + failure.set_name + "\n");
              outcome.not_converted = failure;
            },
        .show_busy = [](bool busy) { say(busy ? "busy\n" : "idle\n"); },
        .wait_for_script = {},
    };
    const RenderInsignia render = [failing_render](int columns) {
      say("render " + std::to_string(columns) + "\n");
      if (columns == failing_render) {
        throw Error("render failed at " + std::to_string(columns));
      }
      return pattern(columns);
    };
    std::ostringstream errors;
    testing::internal::CaptureStdout();
    try {
      export_set(render, dialogs, std::cout, errors);
    } catch (const Error& error) {
      outcome.error = error.what();
    }
    outcome.output = testing::internal::GetCapturedStdout();
    outcome.errors = errors.str();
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
  std::vector<std::optional<std::string>> answers;
  int python_status;   // kNoPython: none on the search path
  int failing_render;  // 0: every render succeeds
  std::set<std::string> files;
  std::string output;                  // {script}: the DDS script's path
  std::optional<std::string> failure;  // part of the reported failure, if any
};

TEST_F(SetExportTest, StepsFilesAndLinesForEachOutcome) {
  const std::string saved_all =
      "prompt\nbusy\nrender 1\nSaved Eagle_1.png\nrender 2\nSaved Eagle_2.png\n"
      "render 3\nSaved Eagle_3.png\n";
  const std::set<std::string> eagle = {"Eagle_1.png", "Eagle_2.png", "Eagle_3.png"};
  const std::string not_created = "the set \"Eagle\" was not created: ";
  const ExportCase cases[] = {
      {"main path",
       {"Eagle"},
       0,
       0,
       eagle,
       saved_all + "python badgepress.py sees [Eagle_1.png][Eagle_2.png][Eagle_3.png]\n"
                   "idle\nSet Created\n",
       std::nullopt},
      {"DDS script fails",
       {"Eagle"},
       1,
       0,
       eagle,
       saved_all +
           "python badgepress.py sees [Eagle_1.png][Eagle_2.png][Eagle_3.png]\n"
           "Error running badgepress.py: Command '['python', '{script}']' returned non-zero "
           "exit status 1.\nidle\nnot converted: Eagle\n",
       std::nullopt},
      {"no python",
       {"Eagle"},
       kNoPython,
       0,
       eagle,
       saved_all + "idle\nnot converted: Eagle\n",
       std::nullopt},
      {"cancelled", {std::nullopt}, 0, 0, {}, "prompt\nwarning\n", std::nullopt},
      {"empty name", {""}, 0, 0, {}, "prompt\nwarning\n", std::nullopt},
      {"folder part refused, then cancelled",
       {"sets/Eagle"},
       0,
       0,
       {},
       "prompt\nrefused 'sets/Eagle'\nprompt 'sets/Eagle'\nwarning\n",
       std::nullopt},
      {"refused twice, then a good name",
       {"../Eagle", " Eagle", "Eagle"},
       0,
       0,
       eagle,
       "prompt\nrefused '../Eagle'\nprompt '../Eagle'\nrefused ' Eagle'\nprompt ' Eagle'\n" +
           saved_all.substr(std::string("prompt\n").size()) +
           "python badgepress.py sees [Eagle_1.png][Eagle_2.png][Eagle_3.png]\n"
           "idle\nSet Created\n",
       std::nullopt},
      {"ends in .png",
       {"Eagle.png"},
       0,
       0,
       {"Eagle.png_1.png", "Eagle.png_2.png", "Eagle.png_3.png"},
       "prompt\nbusy\nrender 1\nSaved Eagle.png_1.png\nrender 2\nSaved Eagle.png_2.png\n"
       "render 3\nSaved Eagle.png_3.png\n"
       "python badgepress.py sees [Eagle.png_1.png][Eagle.png_2.png][Eagle.png_3.png]\n"
       "idle\nSet Created\n",
       std::nullopt},
      {"first render fails",
       {"Eagle"},
       0,
       1,
       {},
       "prompt\nbusy\nrender 1\nidle\n",
       not_created + "render failed at 1"},
      {"second render fails",
       {"Eagle"},
       0,
       2,
       {"Eagle_1.png"},
       "prompt\nbusy\nrender 1\nSaved Eagle_1.png\nrender 2\nidle\n",
       not_created + "render failed at 2"},
  };
  const std::string script = (sibling_tools::base_directory() / "badgepress.py").string();
  for (const ExportCase& c : cases) {
    SCOPED_TRACE(c.label);
    const PythonOnPath python(c.python_status, kSeesThePngs);

    const Outcome outcome = export_with(c.answers, c.failing_render);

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

// A set saved but not converted is told with its files, their folder (whole) and the
// reason: the DDS script's own lines on standard error, which also pass on to ours as they
// come, or the interpreter that was not found.
TEST_F(SetExportTest, ASetSavedButNotConvertedIsToldWithItsFilesFolderAndReason) {
  const std::string refusal = "badgepress: \"Eagle_2.png\": 4096 x 4096 pixels, above 2048 x 2048";
  const struct {
    const char* label;
    int python_status;
    std::string extra_shell;
    bool converted;
    std::string ending;
    std::vector<std::string> lines;
  } cases[] = {
      {"refused",
       1,
       "printf 'Converting\\n'; printf '%s\\n' '" + refusal + "' >&2",
       false,
       "status 1",
       {refusal}},
      {"silent failure", 2, "", false, "status 2", {}},
      {"killed", 0, "echo dying >&2; kill -KILL $$", false, "signal 9 (Killed)", {"dying"}},
      {"converted, with notes", 0, "echo 'a note' >&2", true, "", {}},
      {"no python", kNoPython, "", false, "", {}},
  };
  const std::string expected_folder = platform::utf8_of(std::filesystem::current_path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const PythonOnPath python(c.python_status, c.extra_shell);
    const Outcome outcome = export_with({"Eagle"});
    EXPECT_EQ(outcome.error, std::nullopt);
    ASSERT_EQ(outcome.not_converted.has_value(), !c.converted);
    std::string passed_on;
    for (const std::string& line : c.lines) {
      passed_on += line + "\n";
    }
    EXPECT_EQ(outcome.errors, c.converted ? "a note\n" : passed_on);
    if (c.converted) {
      continue;
    }
    const ConversionFailure& failure = *outcome.not_converted;
    EXPECT_EQ(failure.set_name, "Eagle");
    EXPECT_EQ(failure.saved_files,
              (std::vector<std::string>{"Eagle_1.png", "Eagle_2.png", "Eagle_3.png"}));
    EXPECT_EQ(failure.folder, expected_folder);
    EXPECT_EQ(failure.interpreter_missing, c.python_status == kNoPython);
    EXPECT_EQ(failure.run.has_value(), c.python_status != kNoPython);
    if (failure.run) {
      EXPECT_EQ(failure.run->ending, c.ending);
      EXPECT_EQ(failure.run->errors.lines(), c.lines);
    } else {
      EXPECT_NE(failure.not_started.find("Python 3 was not found"), std::string::npos)
          << failure.not_started;
    }
    for (const std::string& file : failure.saved_files) {
      std::filesystem::remove(work_ / file);
    }
  }
}

TEST_F(SetExportTest, WrittenFilesAreRgbaPngsWithoutAncillaryChunksHoldingTheRenders) {
  const test::StandInPython python(temp_.path() / "python", 0);
  ASSERT_EQ(export_with({"Eagle"}).error, std::nullopt);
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

// Any file of the set that is there already, even a dangling symbolic link, is named in
// the question; keeping them ends the export before anything is written.
TEST_F(SetExportTest, ExistingFilesOfTheSetAreKeptUnlessTheUserChoosesToReplaceThem) {
  const test::StandInPython python(temp_.path() / "python", 0);
  std::ofstream(work_ / "Eagle_2.png") << "earlier set";
  std::filesystem::create_symlink("nowhere.png", work_ / "Eagle_3.png");
  const Outcome kept = export_with({"Eagle"}, 0, false);
  EXPECT_EQ(kept.error, std::nullopt);
  EXPECT_EQ(kept.output, "prompt\nreplace? Eagle_2.png Eagle_3.png no\n");
  EXPECT_EQ(files_in_work(), std::set<std::string>{"Eagle_2.png"});
  EXPECT_EQ(test::read_text(work_ / "Eagle_2.png"), "earlier set");
  EXPECT_FALSE(python.ran());

  const Outcome replaced = export_with({"Eagle"}, 0, true);
  EXPECT_EQ(replaced.error, std::nullopt);
  EXPECT_EQ(replaced.output.substr(0, replaced.output.find("busy")),
            "prompt\nreplace? Eagle_2.png Eagle_3.png yes\n");
  expect_same_pixels(io::PictureReader().read("Eagle_2.png")->pixels, pattern(2));
  EXPECT_TRUE(python.ran());
}

TEST_F(SetExportTest, FilesOfTheSameNameAreReplacedUpToAFailedRender) {
  const test::StandInPython python(temp_.path() / "python", 0);
  std::ofstream(work_ / "Eagle_1.png") << "earlier set";
  std::ofstream(work_ / "Eagle_2.png") << "earlier set";
  EXPECT_TRUE(export_with({"Eagle"}, 2).error);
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
  const Outcome outcome = export_with({"Eagle"}, 0, true);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(outcome.output, "prompt\nreplace? Eagle_1.png yes\nbusy\nrender 1\nidle\n");
  ASSERT_TRUE(outcome.error);
  EXPECT_NE(outcome.error->find("Eagle_1.png"), std::string::npos) << *outcome.error;
  EXPECT_EQ(files_in_work(), std::set<std::string>{"Eagle_1.png"});
  EXPECT_EQ(test::read_text(work_ / "Eagle_1.png"), "earlier set");
  EXPECT_FALSE(python.ran());
}

}  // namespace
}  // namespace zev::set_export
