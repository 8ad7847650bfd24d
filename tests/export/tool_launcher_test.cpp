// The sibling tools are started as "python <script path>" from the search path, inherit
// the program's surroundings, and only a failed run writes a line and reports a failure.

#include "export/tool_launcher.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/error.h"
#include "export/support_files.h"
#include "export/support_source.h"
#include "support/stand_in_python.h"

namespace zev::sibling_tools {
namespace {

// The support files unpacked under a temporary folder whose path holds spaces, so the
// base directory is known and the script path must survive as one argument.
class LauncherTest : public ::testing::Test {
 protected:
  // The order of these members matters. C++ builds them top to bottom, so TMPDIR already names the
  // folder with spaces when support_ unpacks, and destroys them bottom to top, so support_ goes
  // before the temporary folder that holds its files.
  test::TempFolder temp_{"zev-launcher"};
  std::filesystem::path tmp_with_spaces_ = temp_.make("tmp with spaces");
  test::ScopedEnvironment tmpdir_{"TMPDIR", tmp_with_spaces_.string()};
  UnpackedSupportFiles support_{test::make_support_source(temp_.path() / "source")};

  std::string script_path(std::string_view script) const {
    return (support_.directory() / script).string();
  }
};

struct StatusCase {
  std::string_view script;
  int exit_status;
  std::string extra_shell;
  std::string ending;  // of the error line after the command; empty: no line at all
};

TEST_F(LauncherTest, OnlyAFailedRunWritesOneLineNamingTheCommandAndTheStatus) {
  const StatusCase cases[] = {
      {"badgeboard.py", 0, "", ""},
      {"badgeboard.py", 1, "", "returned non-zero exit status 1."},
      {"badgepress.py", 0, "", ""},
      {"badgepress.py", 1, "", "returned non-zero exit status 1."},
      {"badgepress.py", 255, "", "returned non-zero exit status 255."},
      {"badgeboard.py", 0, "kill -KILL $$", "died with signal 9 (Killed)."},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(std::string(c.script) + " ending with status " + std::to_string(c.exit_status) +
                 " " + c.extra_shell);
    const test::StandInPython python(temp_.path() / "python", c.exit_status, c.extra_shell);
    std::ostringstream out;
    EXPECT_EQ(run_sibling_tool(c.script, out), c.ending.empty());
    EXPECT_EQ(python.arguments(), std::vector<std::string>{script_path(c.script)});
    const std::string expected =
        c.ending.empty() ? ""
                         : "Error running " + std::string(c.script) + ": Command '['python', '" +
                               script_path(c.script) + "']' " + c.ending + "\n";
    EXPECT_EQ(out.str(), expected);
  }
}

TEST_F(LauncherTest, AScriptPathWithSpacesReachesTheChildAsOneArgument) {
  const test::StandInPython python(temp_.path() / "python", 0);
  run_sibling_tool(kSetWidgetScript);
  // This one has to stop the test on failure, because the lines below index element 0. Split at
  // its spaces, the path would arrive as three or more arguments.
  ASSERT_EQ(python.arguments().size(), 1u);
  EXPECT_NE(python.arguments()[0].find("tmp with spaces/zev-creator-"), std::string::npos)
      << python.arguments()[0];
  EXPECT_TRUE(std::filesystem::is_regular_file(python.arguments()[0]));
}

TEST_F(LauncherTest, TheChildInheritsTheWorkingDirectoryAndTheEnvironment) {
  const std::filesystem::path work = temp_.make("work");
  const test::ScopedWorkingDirectory cwd(work);
  const test::ScopedEnvironment probe("ZEV_PROBE", "seen by the child");
  // printf adds no line break, so the file can be compared exactly. The relative name probe also
  // ties the file to the child's working directory: it is found under work only if the child ran
  // there.
  const test::StandInPython python(temp_.path() / "python", 0,
                                   "printf '%s' \"$ZEV_PROBE\" > probe");
  run_sibling_tool(kDdsScript);
  // Both sides are compared with symlinks resolved, since the temporary folder may itself be
  // reached through one.
  EXPECT_EQ(python.working_directory(), std::filesystem::canonical(work));
  EXPECT_EQ(test::read_text(work / "probe"), "seen by the child");
}

TEST_F(LauncherTest, LinesWrittenBeforeTheLaunchComeBeforeTheChildsOutput) {
  const test::StandInPython python(temp_.path() / "python", 1, "echo child output");
  // The capture redirects the file descriptor and not just std::cout, so what the child process
  // echoes lands in it too.
  testing::internal::CaptureStdout();
  // Nothing is flushed here on purpose of the check: text still in this process's buffer when the
  // child starts would come out after the child's line.
  std::cout << "written before\n";
  run_sibling_tool(kSetWidgetScript);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "written before\nchild output\nError running badgeboard.py: Command '['python', '" +
                script_path(kSetWidgetScript) + "']' returned non-zero exit status 1.\n");
}

TEST_F(LauncherTest, NoPythonOnTheSearchPathThrowsAndWritesNoLine) {
  const test::ScopedEnvironment path("PATH", temp_.make("empty").string());
  std::ostringstream out;
  try {
    run_sibling_tool(kSetWidgetScript, out);
    FAIL() << "expected zev::Error";
  } catch (const Error& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("'python', '" + script_path(kSetWidgetScript) + "'"), std::string::npos)
        << message;
    EXPECT_NE(message.find("Python 3 was not found"), std::string::npos) << message;
  }
  EXPECT_EQ(out.str(), "");
}

// The DDS script's standard error is read: every byte passes on to ours as it comes, its
// first lines are kept for the window. The set widget's is left as it is, the program's own.
TEST_F(LauncherTest, OnlyTheReadingRunTakesTheChildsStandardErrorAndPassesItOn) {
  const test::StandInPython python(temp_.path() / "python", 1,
                                   "echo out; printf 'first\\nsecond' >&2");
  std::ostringstream out;
  std::ostringstream err;
  testing::internal::CaptureStderr();
  const ToolRun run = run_sibling_tool_reading_errors(kDdsScript, out, err);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(run.succeeded);
  EXPECT_EQ(run.ending, "status 1");
  EXPECT_EQ(err.str(), "first\nsecond");
  EXPECT_EQ(run.errors.lines(), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(out.str(), "Error running badgepress.py: Command '['python', '" +
                           script_path(kDdsScript) + "']' returned non-zero exit status 1.\n");

  testing::internal::CaptureStderr();
  EXPECT_FALSE(run_sibling_tool(kSetWidgetScript, out));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "first\nsecond");
}

// The terminal sees each line when the script writes it, not once the script has ended:
// the script waits (at most 5 s) for the sign that its first line has arrived.
TEST_F(LauncherTest, StandardErrorPassesOnWhileTheScriptStillRuns) {
  const std::filesystem::path arrived = temp_.path() / "arrived";
  const test::StandInPython python(
      temp_.path() / "python", 0,
      "echo early >&2; i=0; while [ ! -e '" + arrived.string() +
          "' ] && [ $i -lt 250 ]; do sleep 0.02; i=$((i+1)); done; echo late >&2");
  std::ostringstream out;
  std::ostringstream err;
  bool seen_while_running = false;
  const ToolRun run = run_sibling_tool_reading_errors(kDdsScript, out, err, [&](QProcess& child) {
    while (!child.waitForFinished(10)) {
      if (!seen_while_running && err.str() == "early\n") {
        seen_while_running = true;
        std::ofstream(arrived) << "";
      }
    }
  });
  EXPECT_TRUE(seen_while_running);
  EXPECT_TRUE(run.succeeded);
  EXPECT_EQ(err.str(), "early\nlate\n");
}

// However much a script writes, all of it passes on and what is kept stays a few lines.
TEST_F(LauncherTest, AFloodOnStandardErrorPassesOnWhileWhatIsKeptStaysBounded) {
  const test::StandInPython python(temp_.path() / "python", 1,
                                   "i=0; while [ $i -lt 20000 ]; do "
                                   "echo \"badgepress: line $i of a flood\" >&2; i=$((i+1)); done");
  std::ostringstream out;
  std::ostringstream err;
  const ToolRun run = run_sibling_tool_reading_errors(kDdsScript, out, err);
  const std::string passed = err.str();
  EXPECT_EQ(std::count(passed.begin(), passed.end(), '\n'), 20000);
  EXPECT_EQ(passed.substr(0, 30), "badgepress: line 0 of a flood\n");
  ASSERT_EQ(run.errors.lines().size(), KeptErrors::kMaxLines);
  EXPECT_EQ(run.errors.lines()[0], "badgepress: line 0 of a flood");
  EXPECT_EQ(run.errors.more_lines(), 20000 - KeptErrors::kMaxLines);
}

struct KeptCase {
  const char* label;
  std::vector<std::string> pieces;  // as the tool wrote them, one read at a time
  std::vector<std::string> lines;
  std::size_t more_lines;
};

TEST(KeptErrors, KeepsTheFirstLinesCutToLengthAndCountsTheRest) {
  const std::string long_line(KeptErrors::kMaxLineBytes + 50, 'x');
  // 399 letters and a two-byte letter across the cut: the whole letter goes.
  const std::string split_letter = std::string(KeptErrors::kMaxLineBytes - 1, 'y') + "\xc3\xa9z";
  std::vector<std::string> many;
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < KeptErrors::kMaxLines + 3; ++i) {
    many.push_back("line " + std::to_string(i) + "\n");
    if (i < KeptErrors::kMaxLines) {
      kept.push_back("line " + std::to_string(i));
    }
  }
  std::vector<std::string> more_and_blank = many;
  more_and_blank.push_back("\n \n");
  const KeptCase cases[] = {
      {"nothing", {}, {}, 0},
      {"one line without its end", {"refused"}, {"refused"}, 0},
      {"a line in pieces", {"badge", "press: ", "refused\n"}, {"badgepress: refused"}, 0},
      {"Windows line ends", {"one\r\ntwo\r\n"}, {"one", "two"}, 0},
      {"blank lines left out", {"\n  \n\tone\n\n"}, {"\tone"}, 0},
      {"a long line",
       {long_line + "\nnext\n"},
       {std::string(KeptErrors::kMaxLineBytes, 'x') + "...", "next"},
       0},
      {"a letter across the cut",
       {split_letter},
       {std::string(KeptErrors::kMaxLineBytes - 1, 'y') + "..."},
       0},
      {"more lines than kept", many, kept, 3},
      {"blank lines after the kept ones are not counted", more_and_blank, kept, 3},
  };
  for (const KeptCase& c : cases) {
    SCOPED_TRACE(c.label);
    KeptErrors errors;
    for (const std::string& piece : c.pieces) {
      errors.add(piece);
    }
    errors.finish();
    EXPECT_EQ(errors.lines(), c.lines);
    EXPECT_EQ(errors.more_lines(), c.more_lines);
  }
}

}  // namespace
}  // namespace zev::sibling_tools
