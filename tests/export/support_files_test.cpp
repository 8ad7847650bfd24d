// Where the support files are: beside a build-tree program, or unpacked by the packaged
// one into a private directory that lives as long as the program.

#include "export/support_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "export/support_source.h"
#include "base/error.h"
#include "support/stand_in_python.h"

namespace zev::sibling_tools {
namespace {

// Each test gets its own TMPDIR inside a fresh folder, so whatever unpacking creates can be listed
// without interference from other programs. The members depend on their order: temp_ must exist
// before tmp_ is made in it, and tmpdir_ needs the path of tmp_.
class SupportFilesTest : public ::testing::Test {
 protected:
  test::TempFolder temp_{"zev-support"};
  std::filesystem::path tmp_ = temp_.make("tmp");
  test::ScopedEnvironment tmpdir_{"TMPDIR", tmp_.string()};

  std::vector<std::filesystem::path> entries_of_tmp() const {
    // The default-constructed iterator is the end of the range; only direct entries are listed, so
    // an unpacked tree counts as one.
    return {std::filesystem::directory_iterator(tmp_), std::filesystem::directory_iterator()};
  }
};

// The folder of the test program as it was started (CTest gives its absolute path).
TEST_F(SupportFilesTest, ABuildTreeProgramFindsThemInItsOwnFolder) {
  const std::filesystem::path started_as = testing::internal::GetArgvs().at(0);
  // Resolving symbolic links first makes the expected folder that of the real program file, not of
  // a link to it.
  EXPECT_EQ(base_directory(), std::filesystem::canonical(started_as).parent_path());
}

TEST_F(SupportFilesTest, UnpackedIntoANewPrivateDirectoryThatIsTheBaseUntilTheProgramEnds) {
  const std::filesystem::path build_tree_base = base_directory();
  std::filesystem::path unpacked;
  {
    // The source lies beside tmp_, not in it, so the new directory is the only entry expected
    // there.
    const UnpackedSupportFiles support(test::make_support_source(temp_.path() / "source"));
    unpacked = support.directory();
    EXPECT_EQ(entries_of_tmp(), std::vector{unpacked});
    EXPECT_EQ(unpacked.filename().string().rfind("zev-creator-", 0), 0u) << unpacked;
    struct stat info {};
    ASSERT_EQ(::stat(unpacked.c_str(), &info), 0);
    // The mask keeps the set-id and sticky bits too, so exactly 0700 must be set.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    for (const std::string_view file : kSupportFiles) {
      EXPECT_EQ(test::read_text(unpacked / file), test::support_content(file)) << file;
    }
    EXPECT_EQ(base_directory(), unpacked);
  }
  // The inner scope has ended, so the destructor of support has already run.
  EXPECT_FALSE(std::filesystem::exists(unpacked));
  EXPECT_EQ(base_directory(), build_tree_base);
}

TEST_F(SupportFilesTest, AMissingSourceFileFailsNamingItAndLeavesNothingBehind) {
  const std::string source = test::make_support_source(temp_.path() / "source");
  std::filesystem::remove(temp_.path() / "source" / "images/gui/right-arrow.png");
  try {
    const UnpackedSupportFiles support(source);
    FAIL() << "expected zev::Error";
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find("right-arrow.png"), std::string::npos) << error.what();
  }
  // A constructor that throws gets no destructor call for its object, so this checks that the
  // failed unpacking removed its own directory.
  EXPECT_TRUE(entries_of_tmp().empty());
}

TEST_F(SupportFilesTest, AnUnusableTemporaryFolderFailsNamingIt) {
  // Replaces the fixture's TMPDIR with a path that is never created.
  const test::ScopedEnvironment tmpdir("TMPDIR", (temp_.path() / "no such folder").string());
  try {
    const UnpackedSupportFiles support(test::make_support_source(temp_.path() / "source"));
    FAIL() << "expected zev::Error";
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find("no such folder"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace zev::sibling_tools
