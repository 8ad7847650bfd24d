// Comparing a file with bytes kept from it, a piece at a time as it is read: equal only
// for the very same content, and refused exactly as reading the whole file is.

#include "io/regular_file.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/error.h"
#include "support/temp_folder.h"

namespace zev::io {
namespace {

constexpr qint64 kLimit = qint64{64} << 20;

void write(const std::string& path, const QByteArray& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(content.constData(), static_cast<std::streamsize>(content.size()));
}

bool holds(const std::string& path, const QByteArray& bytes) {
  return regular_file_holds(path, bytes, kLimit, "picture");
}

// The message of the error that `read` throws, or "" when it throws none.
template <typename Read>
std::string failure_of(Read&& read) {
  try {
    read();
  } catch (const Error& error) {
    return error.what();
  }
  return "";
}

TEST(RegularFileHolds, EqualOnlyForTheSameContent) {
  const test::TempFolder folder;
  const std::string path = folder.file("content.bin");
  QByteArray kept(700 * 1024 + 3, '\0');  // several pieces, the last one partial
  for (qsizetype i = 0; i < kept.size(); ++i) {
    kept[i] = static_cast<char>(i * 31 % 251);
  }
  write(path, kept);
  EXPECT_TRUE(holds(path, kept));

  const auto flipped = [&](qsizetype at) {
    QByteArray changed = kept;
    changed[at] = static_cast<char>(changed[at] ^ 1);
    return changed;
  };
  const struct {
    const char* name;
    QByteArray content;
  } changes[] = {
      {"first byte", flipped(0)},
      {"a byte past the first piece", flipped(300 * 1024)},
      {"last byte", flipped(kept.size() - 1)},
      {"one byte shorter", kept.left(kept.size() - 1)},
      {"one byte longer", kept + QByteArray(1, 'x')},
      {"empty", QByteArray()},
  };
  for (const auto& change : changes) {
    write(path, change.content);
    EXPECT_FALSE(holds(path, kept)) << change.name;
    EXPECT_TRUE(holds(path, change.content)) << change.name;
  }
}

TEST(RegularFileHolds, RefusedAsReadingTheWholeFileIs) {
  const test::TempFolder folder;
  const std::string missing = folder.file("missing.png");
  const std::string directory = folder.file("a folder.png");
  std::filesystem::create_directory(directory);
  const std::string large = folder.file("large.png");
  write(large, QByteArray(1000, 'x'));
  const struct {
    std::string path;
    qint64 limit;
  } refusals[] = {{missing, kLimit}, {directory, kLimit}, {large, 999}};
  for (const auto& refusal : refusals) {
    const std::string whole =
        failure_of([&] { read_regular_file(refusal.path, refusal.limit, "picture"); });
    EXPECT_FALSE(whole.empty()) << refusal.path;
    EXPECT_EQ(failure_of([&] {
                regular_file_holds(refusal.path, QByteArray(), refusal.limit, "picture");
              }),
              whole);
  }
}

}  // namespace
}  // namespace zev::io
