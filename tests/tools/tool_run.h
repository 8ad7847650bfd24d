#pragma once
// Running zev-render from the build directory (ZEV_TEST_BIN_DIR, set by the build) in a working
// directory of the test's own, and reading back what it wrote.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <string>

namespace zev::test {

struct ToolRun {
  int exit_code = -1;
  std::string error_output;
};

// How the program is started beyond its arguments: extra environment variables, and
// something to do in the child process before the program runs (such as a resource limit).
struct ToolSetUp {
  QStringList environment;  // "NAME=value"
  std::function<void()> in_child;
  QString program;  // a copy of zev-render to run instead of the build directory's
};

inline ToolRun run_zev_render(const QStringList& args, const QString& working_dir,
                              const ToolSetUp& set_up = {}) {
  const QString bin_dir = QStringLiteral(ZEV_TEST_BIN_DIR);
  QProcess process;
  process.setWorkingDirectory(working_dir);
  if (!set_up.environment.isEmpty()) {
    process.setEnvironment(QProcess::systemEnvironment() + set_up.environment);
  }
  if (set_up.in_child) {
    process.setChildProcessModifier(set_up.in_child);
  }
  process.start(set_up.program.isEmpty() ? bin_dir + "/zev-render" : set_up.program, args);
  EXPECT_TRUE(process.waitForFinished(60000)) << "zev-render did not finish";
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  return {process.exitCode(), process.readAllStandardError().toStdString()};
}

inline void write_file(const QString& path, const QByteArray& content) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(content), content.size());
}

inline QByteArray read_file(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

// The picture as straight RGBA, 8 bits per channel.
inline QImage read_rgba(const QString& path) {
  QImage image(path);
  EXPECT_FALSE(image.isNull()) << "cannot decode " << path.toStdString();
  return image.convertToFormat(QImage::Format_RGBA8888);
}

// Files in the folder, sorted by name, excluding the given ones.
inline QStringList files_in(const QString& folder, const QStringList& except = {}) {
  QStringList found = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  for (const QString& name : except) {
    found.removeAll(name);
  }
  return found;
}

}  // namespace zev::test
