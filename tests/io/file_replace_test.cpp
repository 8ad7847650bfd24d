// Replacing a file through a temporary file and a rename: links are followed, special
// files refused before anything is written, permissions kept, any legal name usable.

#include "io/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/error.h"
#include "support/temp_folder.h"

namespace zev::io {
namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> entries_of(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A symlink stays a link; the file at its end gets the new content, written beside that
// file (not beside the link), and nothing temporary is left in either folder.
TEST(ReplaceFile, FollowsSymlinksToTheFileTheyName) {
  const test::TempFolder folder;
  const fs::path real = folder.make("real");
  const fs::path links = folder.make("links");
  write_bytes(real / "set_1.png", "earlier");
  struct Case {
    const char* link;
    fs::path points_to;  // as stored in the link
    fs::path replaced;
  };
  const Case cases[] = {
      {"absolute.png", real / "set_1.png", real / "set_1.png"},
      {"relative.png", "../real/set_1.png", real / "set_1.png"},
      {"chain.png", "absolute.png", real / "set_1.png"},
      // A link to a file that does not exist yet creates that file.
      {"dangling.png", "../real/set_2.png", real / "set_2.png"},
  };
  for (const Case& c : cases) {
    fs::create_symlink(c.points_to, links / c.link);
    const std::string content = std::string("through ") + c.link;
    replace_file((links / c.link).string(), QByteArray::fromStdString(content));
    EXPECT_TRUE(fs::is_symlink(links / c.link)) << c.link;
    EXPECT_EQ(read_bytes(c.replaced), content) << c.link;
  }
  // A loop of links names no file at all.
  fs::create_symlink("loop_b.png", links / "loop_a.png");
  fs::create_symlink("loop_a.png", links / "loop_b.png");
  EXPECT_THROW(replace_file((links / "loop_a.png").string(), "x"), Error);
  EXPECT_EQ(entries_of(real), (std::vector<std::string>{"set_1.png", "set_2.png"}));
  EXPECT_EQ(entries_of(links),
            (std::vector<std::string>{"absolute.png", "chain.png", "dangling.png", "loop_a.png",
                                      "loop_b.png", "relative.png"}));
}

// Something that exists but is not a regular file is refused before anything is written:
// it stays what it was and no temporary file appears. (As root, replacing /dev/null
// would break the system.)
TEST(ReplaceFile, RefusesTargetsThatAreNotRegularFiles) {
  const test::TempFolder folder;
  struct Case {
    std::string path;
    std::function<void()> make;
    fs::file_type type;
    const char* cause;
  };
  const Case cases[] = {
      {folder.file("pipe.png"),
       [&] { ASSERT_EQ(::mkfifo(folder.file("pipe.png").c_str(), 0600), 0); }, fs::file_type::fifo,
       "named pipe"},
      {folder.file("link_to_pipe.png"),
       [&] { fs::create_symlink("pipe.png", folder.file("link_to_pipe.png")); },
       fs::file_type::fifo, "named pipe"},
      {folder.file("folder.png"), [&] { fs::create_directory(folder.file("folder.png")); },
       fs::file_type::directory, "folder"},
      {"/dev/null", [] {}, fs::file_type::character, "device"},
  };
  for (const Case& c : cases) {
    c.make();
    try {
      replace_file(c.path, "new content");
      ADD_FAILURE() << c.path << " was written";
    } catch (const Error& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(c.path), std::string::npos) << message;
      EXPECT_NE(message.find(c.cause), std::string::npos) << message;
    }
    EXPECT_EQ(fs::status(c.path).type(), c.type) << c.path;
  }
  EXPECT_EQ(entries_of(folder.path()),
            (std::vector<std::string>{"folder.png", "link_to_pipe.png", "pipe.png"}));
  EXPECT_TRUE(fs::is_empty(folder.file("folder.png")));
}

// Each refusal says what is true of the path: a name ending in a separator names no
// file (whether or not a file of that name exists), a folder that exists but takes no new
// file is not called missing, and an immutable file is not blamed on its folder.
TEST(ReplaceFile, RefusalsSayWhatIsTrueOfThePath) {
  const test::TempFolder folder;
  std::ofstream(folder.file("file.png")) << "old";
  struct Case {
    std::string path;
    const char* says;
    const char* never;
  };
  std::vector<Case> cases{
      {folder.file("file.png") + "/", "cannot end with a folder separator", "is a folder"},
      {folder.file("new.png") + "/", "cannot end with a folder separator", "is a folder"},
  };
  if (fs::exists("/proc/self/comm")) {
    cases.push_back({"/proc/self/comm", "no file can be created in the folder", "does not exist"});
  }
  // An immutable file, where the file system and the user can make one.
  const std::string immutable = folder.file("immutable.png");
  std::ofstream(immutable) << "old";
  if (std::system(("chattr +i '" + immutable + "' 2>/dev/null").c_str()) == 0) {
    cases.push_back({immutable, "the file cannot be replaced", "no permission to write in"});
  }
  for (const Case& c : cases) {
    try {
      replace_file(c.path, "new content");
      ADD_FAILURE() << c.path << " was written";
    } catch (const Error& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(c.says), std::string::npos) << message;
      EXPECT_EQ(message.find(c.never), std::string::npos) << message;
    }
  }
  std::system(("chattr -i '" + immutable + "' 2>/dev/null").c_str());
  EXPECT_EQ(entries_of(folder.path()), (std::vector<std::string>{"file.png", "immutable.png"}));
}

// The replaced file keeps its permission bits, also ones that keep others out.
TEST(ReplaceFile, KeepsThePermissionsOfTheReplacedFile) {
  const test::TempFolder folder;
  const std::string path = folder.file("private.png");
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}, mode_t{0755}}) {
    write_bytes(path, "earlier");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    replace_file(path, "new content");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(read_bytes(path), "new content");
  }
}

// The temporary name is never longer than the name itself: names of the longest legal
// length can be written, also when they are made of characters of several bytes.
TEST(ReplaceFile, WritesNamesOfTheLongestLegalLength) {
  const test::TempFolder folder;
  const long longest = ::pathconf(folder.path().c_str(), _PC_NAME_MAX);
  ASSERT_GT(longest, 8);
  const auto length = static_cast<std::size_t>(longest);
  std::string accented;  // "é" is two bytes in UTF-8
  while (accented.size() + 2 <= length) {
    accented += "\xc3\xa9";
  }
  for (const std::string& name :
       {std::string(length, 'n'), std::string(length - 1, 'n'), accented, std::string("a")}) {
    const std::string path = folder.file(name);
    replace_file(path, "first");
    replace_file(path, QByteArray::fromStdString(name));
    EXPECT_EQ(read_bytes(path), name) << name.size() << " bytes";
    EXPECT_EQ(entries_of(folder.path()), std::vector<std::string>{name}) << name.size();
    fs::remove(path);
  }
}

}  // namespace
}  // namespace zev::io
