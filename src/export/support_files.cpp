/*
 * Tells where the support files are and, for a program that carries them, unpacks them into a
 * temporary folder. The constructor of UnpackedSupportFiles copies the whole list before it
 * publishes the folder in unpacked_directory, which base_directory reads on each call; the
 * destructor withdraws it before deleting. That variable has no lock, so look-ups must not overlap
 * with either.
 */
#include "export/support_files.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cassert>
#include <optional>
#include <system_error>

#include "platform/platform.h"
#include "base/error.h"
#include "base/in_quotes.h"

namespace zev::sibling_tools {
namespace {

// Set while an UnpackedSupportFiles lives.
std::optional<std::filesystem::path> unpacked_directory;

// QTemporaryDir makes the folder readable by its owner alone (mode 0700 on POSIX systems).
std::filesystem::path make_private_directory() {
  const QString temporary = QString::fromStdString(platform::temporary_folder());
  QTemporaryDir folder(temporary + "/zev-creator-XXXXXX");
  if (!folder.isValid()) {
    throw Error("cannot create a folder for the support files in " +
                in_quotes(QDir::toNativeSeparators(temporary).toStdString()) + ": " +
                folder.errorString().toStdString());
  }
  // QTemporaryDir would otherwise delete the folder when this function returns. From here on the
  // caller has to remove it.
  folder.setAutoRemove(false);
  return platform::path_from_utf8(QDir::toNativeSeparators(folder.path()).toStdString());
}

void copy_out(const std::string& source, const std::filesystem::path& target) {
  QFile in(QString::fromStdString(source));
  if (!in.open(QIODevice::ReadOnly)) {
    throw Error("cannot read support file " + in_quotes(source) + ": " +
                in.errorString().toStdString());
  }
  const QByteArray content = in.readAll();
  std::error_code error;
  std::filesystem::create_directories(target.parent_path(), error);
  QFile out(QString::fromStdString(platform::utf8_of(target)));
  // NewOnly refuses a target that already exists instead of overwriting it. The flush brings out a
  // write error, such as a full disk, while it can still be reported. A folder error is tested
  // first, so the file is not opened after one.
  if (error || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
      out.write(content) != content.size() || !out.flush()) {
    throw Error("cannot unpack support file " + in_quotes(platform::utf8_of(target)) + ": " +
                (error ? error.message() : out.errorString().toStdString()));
  }
}

}  // namespace

std::filesystem::path base_directory() {
  if (unpacked_directory) {
    return *unpacked_directory;
  }
  return platform::program_file().parent_path();
}

UnpackedSupportFiles::UnpackedSupportFiles(std::string_view source_prefix)
    : directory_(make_private_directory()) {
  assert(!unpacked_directory && "support files are unpacked once");
  try {
    for (const std::string_view file : kSupportFiles) {
      copy_out(std::string(source_prefix) + std::string(file), directory_ / file);
    }
  } catch (...) {
    // No destructor runs for an object whose constructor throws, so the partly filled folder is
    // removed here. The error code keeps a failed removal from replacing the exception in flight.
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
    throw;
  }
  unpacked_directory = directory_;
}

UnpackedSupportFiles::~UnpackedSupportFiles() {
  unpacked_directory.reset();
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

bool runs_packaged() {
  // Qt looks up a path starting with ":/" among the resources built into the program, not on disk.
  // One file, the first of the list, stands for them all.
  return QFile::exists(QString::fromStdString(std::string(kPackagedSupportPrefix) +
                                              std::string(kSupportFiles.front())));
}

}  // namespace zev::sibling_tools
