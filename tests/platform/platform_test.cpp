// The operating system's side of the program, on whichever system the test runs: Linux
// here, Windows under wine in the Windows build.

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <QFile>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace zev::platform {
namespace {

namespace fs = std::filesystem;

// Runs the platform functions on real files in a folder made anew for each test. Paths go in as
// UTF-8 strings built by path(), and read() opens files through open_for_reading, so creating,
// renaming and reading are checked against each other. Where the systems differ, kWindows picks
// the expected value. create_file and rename_over give an error code, so a false result means
// success.
constexpr bool kWindows = fs::path::preferred_separator == '\\';

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The é sends each path in the folder through the UTF-8 conversion, and the random number
    // keeps runs apart.
    folder_ = fs::temp_directory_path() /
              path_from_utf8("zev-platform-é-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // With an error code, remove_all reports a failed removal there instead of throwing out of the
    // teardown.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  std::string path(const std::string& name) const {
    return utf8_of(folder_ / path_from_utf8(name));
  }

  static std::string read(const std::string& path) {
    QFile file;
    const OpenResult opened = open_for_reading(file, path);
    EXPECT_EQ(opened.type, fs::file_type::regular) << path;
    EXPECT_EQ(opened.failure, "") << path;
    return file.readAll().toStdString();
  }

  fs::path folder_;
};

TEST_F(PlatformTest, CreatesNewFilesOnlyAndReadsThemBackUnderAnyName) {
  for (const std::string name : {"plain.json", "bädge Ω 名前.png", "with space.txt"}) {
    SCOPED_TRACE(name);
    const std::string file = path(name);
    EXPECT_FALSE(names_something(file));
    ASSERT_FALSE(create_file(file, "first", std::nullopt));
    EXPECT_TRUE(names_something(file));
    EXPECT_TRUE(fs::is_regular_file(path_from_utf8(file)));
    EXPECT_EQ(read(file), "first");
    // The second creation must fail without touching the file, which the read after it confirms.
    EXPECT_EQ(create_file(file, "second", std::nullopt), std::errc::file_exists);
    EXPECT_EQ(read(file), "first");
  }
}

TEST_F(PlatformTest, RenameOverReplacesTheWholeFile) {
  // The old content is longer than the new, so a tail left by overwriting in place would show.
  ASSERT_FALSE(create_file(path("target"), "the earlier content, longer", std::nullopt));
  ASSERT_FALSE(create_file(path(".target~new"), "new", std::nullopt));
  ASSERT_FALSE(rename_over(folder_ / ".target~new", folder_ / "target"));
  EXPECT_EQ(read(path("target")), "new");
  EXPECT_FALSE(fs::exists(folder_ / ".target~new"));
}

TEST_F(PlatformTest, WhatIsNoRegularFileIsNeverOpened) {
  fs::create_directory(folder_ / "sub");
  const struct {
    std::string path;
    fs::file_type type;
  } cases[] = {
      {path("sub"), fs::file_type::directory},
      {path("missing.png"), fs::file_type::not_found},
      {path("missing/in/folders.png"), fs::file_type::not_found},
      {kWindows ? "NUL" : "/dev/null", fs::file_type::character},
      {kWindows ? "CON" : "/dev/zero", fs::file_type::character},
      {kWindows ? "\\\\.\\NUL" : "/dev/tty", fs::file_type::character},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    QFile file;
    const OpenResult opened = open_for_reading(file, c.path);
    EXPECT_EQ(opened.type, c.type);
    EXPECT_FALSE(file.isOpen());
    // Folders and devices count as something although they are not opened; only not_found does
    // not.
    EXPECT_EQ(names_something(c.path), c.type != fs::file_type::not_found);
  }
  QFile file;
  // The NUL is added as a counted string, since a literal would end at it. Such a path gives
  // unknown with a reason, not not_found.
  const OpenResult nul = open_for_reading(file, path("a") + std::string(1, '\0') + "b");
  EXPECT_EQ(nul.type, fs::file_type::unknown);
  EXPECT_NE(nul.failure, "");
  EXPECT_EQ(create_file(path("a") + std::string(1, '\0'), "x", std::nullopt),
            std::errc::invalid_argument);
}

TEST_F(PlatformTest, TheFinalTargetOfAPlainFileOrANewOneIsItself) {
  ASSERT_FALSE(create_file(path("plain"), "x", std::nullopt));
  for (const std::string name : {"plain", "not yet there"}) {
    const LinkTarget target = final_target(folder_ / path_from_utf8(name));
    EXPECT_EQ(target.failure, "");
    // The parent is compared by identity because its spelling may differ, the name as text because
    // the second file does not exist.
    EXPECT_TRUE(fs::equivalent(target.path.parent_path(), folder_)) << utf8_of(target.path);
    EXPECT_EQ(utf8_of(target.path.filename()), name);
  }
}

TEST(Platform, NamesItsOwnFileItsTemporaryFolderAndItsCommands) {
  const fs::path program = program_file();
  // stem() drops an .exe ending, so one name serves both systems.
  EXPECT_EQ(utf8_of(program.stem()), "test_platform");
  EXPECT_TRUE(fs::is_regular_file(program));
  EXPECT_TRUE(program.is_absolute());
  EXPECT_NE(temporary_folder(), "");
  EXPECT_EQ(executable_name("python"), kWindows ? "python.exe" : "python");
  // As an int, 0xC0000005 is negative (-1073741819), yet the text must show the unsigned
  // hexadecimal form.
  EXPECT_EQ(crash_text(kWindows ? static_cast<int>(0xC0000005) : 9),
            kWindows ? "exception 0xC0000005" : "signal 9 (Killed)");
}

}  // namespace
}  // namespace zev::platform
