#include "io/file_replace.h"

#include <QRandomGenerator>
#include <filesystem>
#include <optional>
#include <system_error>

#include "base/error.h"
#include "base/in_quotes.h"
#include "io/regular_file.h"
#include "platform/platform.h"

namespace zev::io {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& path, const std::string& cause) {
  throw Error("cannot write " + in_quotes(path) + ": " + cause);
}

// The folder as a whole path, never ".": the working folder for a plain file name.
std::string whole(const fs::path& folder) {
  std::error_code error;
  fs::path shown = (folder.empty() ? fs::current_path(error) : fs::absolute(folder, error))
                       .lexically_normal()
                       .make_preferred();
  if (shown.has_relative_path() && shown.filename().empty()) {
    shown = shown.parent_path();  // "/work/sets/" from "sets/."
  }
  return error ? platform::utf8_of(folder.empty() ? fs::path(".") : folder)
               : platform::utf8_of(shown);
}

// Why no file could be created in `folder`.
std::string describe(const std::error_code& error, const fs::path& folder) {
  const std::string shown = in_quotes(whole(folder));
  std::error_code ignored;
  const bool folder_exists = fs::is_directory(folder.empty() ? fs::path(".") : folder, ignored);
  if ((error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) &&
      !folder_exists) {
    return "the folder " + shown + " does not exist";
  }
  if (error == std::errc::no_such_file_or_directory) {
    return "no file can be created in the folder " + shown + " (" + error.message() + ")";
  }
  if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
    return "no permission to write in the folder " + shown;
  }
  if (error == std::errc::read_only_file_system) {
    return "the folder " + shown + " is on a read-only file system";
  }
  if (error == std::errc::no_space_on_device) {
    return "the disk is full";
  }
  return error.message();
}

// "." and the name's start, then "~" and six random characters: never longer than the
// name itself (or 8 bytes), so that it fits wherever the name fits. The name is cut at a
// character boundary, which keeps UTF-8 names valid.
std::string temporary_name(const std::string& name) {
  constexpr std::size_t kAdded = 8;
  std::size_t keep = name.size() > kAdded ? name.size() - kAdded : 0;
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0U) == 0x80U) {
    --keep;
  }
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string temporary(1, '.');
  temporary.append(name, 0, keep);
  temporary += '~';
  for (int i = 0; i < 6; ++i) {
    temporary += kLetters[QRandomGenerator::global()->bounded(int{sizeof kLetters - 1})];
  }
  return temporary;
}

// Creates the temporary file beside `target` with the content; returns its path.
fs::path write_temporary(const std::string& path, const fs::path& target, const QByteArray& bytes,
                         std::optional<fs::perms> permissions) {
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const fs::path temporary =
        target.parent_path() /
        platform::path_from_utf8(temporary_name(platform::utf8_of(target.filename())));
    const std::error_code error =
        platform::create_file(platform::utf8_of(temporary), bytes, permissions);
    if (!error) {
      return temporary;
    }
    if (error != std::errc::file_exists) {
      fail(path, describe(error, target.parent_path()));
    }
  }
  fail(path, "no free temporary file name in the folder");
}

}  // namespace

void replace_file(const std::string& path, const QByteArray& bytes) {
  if (path.empty()) {
    fail(path, "empty file name");
  }
  const platform::LinkTarget link = platform::final_target(platform::path_from_utf8(path));
  if (!link.failure.empty()) {
    fail(path, link.failure);
  }
  const fs::path& target = link.path;
  if (target.filename().empty()) {
    fail(path, "a file name cannot end with a folder separator");
  }
  if (target.filename() == "." || target.filename() == "..") {
    fail(path, "it is a folder");
  }
  std::error_code error;
  const fs::file_status status = fs::status(target, error);
  std::optional<fs::perms> permissions;
  if (fs::exists(status)) {
    if (!fs::is_regular_file(status)) {
      fail(path, not_a_regular_file(status.type(), "regular"));
    }
    permissions = status.permissions() & fs::perms::all;
  }
  const fs::path temporary = write_temporary(path, target, bytes, permissions);
  error = platform::rename_over(temporary, target);
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    // The folder took the temporary file, so what refused is the target itself (an
    // immutable or protected file).
    fail(path, error == std::errc::permission_denied || error == std::errc::operation_not_permitted
                   ? "the file cannot be replaced (" + error.message() + ")"
                   : describe(error, target.parent_path()));
  }
}

}  // namespace zev::io
