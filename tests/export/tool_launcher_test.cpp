// The sibling tools are started as "python <script path>" from the search path, inherit
// the program's surroundings, and only a failed run writes a line and reports a failure.

#include "export/tool_launcher.h"

#include <gtest/gtest.h>

#include <sstream>

#include "export/support_files.h"
#include "export/support_source.h"
#include "base/error.h"
#include "support/stand_in_python.h"

namespace zev::sibling_tools {
namespace {

// The support files unpacked under a temporary folder whose path holds spaces, so the
// base directory is known and the script path must survive as one argument.
class LauncherTest : public ::testing::Test {
 protected:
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
  ASSERT_EQ(python.arguments().size(), 1u);
  EXPECT_NE(python.arguments()[0].find("tmp with spaces/zev-creator-"), std::string::npos)
      << python.arguments()[0];
  EXPECT_TRUE(std::filesystem::is_regular_file(python.arguments()[0]));
}

TEST_F(LauncherTest, TheChildInheritsTheWorkingDirectoryAndTheEnvironment) {
  const std::filesystem::path work = temp_.make("work");
  const test::ScopedWorkingDirectory cwd(work);
  const test::ScopedEnvironment probe("ZEV_PROBE", "seen by the child");
  const test::StandInPython python(temp_.path() / "python", 0,
                                   "printf '%s' \"$ZEV_PROBE\" > probe");
  run_sibling_tool(kDdsScript);
  EXPECT_EQ(python.working_directory(), std::filesystem::canonical(work));
  EXPECT_EQ(test::read_text(work / "probe"), "seen by the child");
}

TEST_F(LauncherTest, LinesWrittenBeforeTheLaunchComeBeforeTheChildsOutput) {
  const test::StandInPython python(temp_.path() / "python", 1, "echo child output");
  testing::internal::CaptureStdout();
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

}  // namespace
}  // namespace zev::sibling_tools
