// A request to end the program while the window waits for a sibling tool: the tool is
// asked to end, and forced to when it does not within the grace period.

#include <gtest/gtest.h>
#include <csignal>

#include <QElapsedTimer>
#include <QProcess>
#include <QWidget>

#include "ui/child_wait.h"

namespace zev::test {
namespace {

struct EndCase {
  const char* what;
  const char* script;  // for sh -c; prints "ready" once it is set to be asked
  int ending_signal;
  bool within_grace;
};

const EndCase kEndCases[] = {
    {"a tool that ends when asked", "echo ready; exec sleep 60", SIGTERM, true},
    {"a tool that ignores the request", "trap '' TERM; echo ready; exec sleep 60", SIGKILL, false},
};

TEST(ChildWait, AnEndRequestEndsTheWaitedToolAskingFirstThenForcing) {
  for (const EndCase& c : kEndCases) {
    SCOPED_TRACE(c.what);
    QWidget window;
    window.show();
    QProcess tool;
    QElapsedTimer since_asked;
    QObject::connect(&tool, &QProcess::readyReadStandardOutput, [&] {
      if (tool.readAllStandardOutput().contains("ready") && !since_asked.isValid()) {
        since_asked.start();
        ui::end_waited_tool();
      }
    });
    tool.start("sh", {"-c", c.script});
    ASSERT_TRUE(tool.waitForStarted(10000));
    ui::wait_with_window_disabled(&window, tool);
    ASSERT_TRUE(since_asked.isValid()) << "the tool never said it was ready";
    const qint64 took = since_asked.elapsed();
    EXPECT_EQ(tool.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(tool.exitCode(), c.ending_signal);
    EXPECT_TRUE(ui::tool_ended_on_request());
    if (c.within_grace) {
      EXPECT_LT(took, ui::kToolGraceMs);
    } else {
      EXPECT_GE(took, ui::kToolGraceMs);
      EXPECT_LT(took, ui::kToolGraceMs + 5000);
    }
    EXPECT_TRUE(window.isEnabled()) << "the window is given back";
  }
}

TEST(ChildWait, NoToolNoRequestAndATooLateRequestChangeNothing) {
  ui::end_waited_tool();  // nothing waited for: nothing to end
  QWidget window;
  QProcess tool;
  tool.start("sh", {"-c", "exit 3"});
  ASSERT_TRUE(tool.waitForStarted(10000));
  ui::wait_with_window_disabled(&window, tool);
  ui::end_waited_tool();  // the tool ended already
  EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(tool.exitCode(), 3);
  EXPECT_FALSE(ui::tool_ended_on_request());
}

}  // namespace
}  // namespace zev::test
