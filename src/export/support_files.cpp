#include "export/support_files.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>

#include "render/error.h"
#include "render/in_quotes.h"

namespace zev::sibling_tools {
namespace {

// Set while an UnpackedSupportFiles lives.
std::optional<std::filesystem::path> unpacked_directory;

std::filesystem::path make_private_directory() {
  const char* tmpdir = std::getenv("TMPDIR");
  const std::filesystem::path temp_folder = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
  std::string name = (temp_folder / "zev-creator-XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) {  // mode 0700
    throw Error("cannot create a folder for the support files in " +
                in_quotes(temp_folder.string()) + ": " + std::strerror(errno));
  }
  return name;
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
  QFile out(QString::fromStdString(target.string()));
  if (error || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
      out.write(content) != content.size() || !out.flush()) {
    throw Error("cannot unpack support file " + in_quotes(target.string()) + ": " +
                (error ? error.message() : out.errorString().toStdString()));
  }
}

}  // namespace

std::filesystem::path base_directory() {
  if (unpacked_directory) {
    return *unpacked_directory;
  }
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    throw Error("cannot find the program's own directory (/proc/self/exe): " + error.message());
  }
  return program.parent_path();
}

UnpackedSupportFiles::UnpackedSupportFiles(std::string_view source_prefix)
    : directory_(make_private_directory()) {
  assert(!unpacked_directory && "support files are unpacked once");
  try {
    for (const std::string_view file : kSupportFiles) {
      copy_out(std::string(source_prefix) + std::string(file), directory_ / file);
    }
  } catch (...) {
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
  return QFile::exists(QString::fromStdString(std::string(kPackagedSupportPrefix) +
                                              std::string(kSupportFiles.front())));
}

}  // namespace zev::sibling_tools
