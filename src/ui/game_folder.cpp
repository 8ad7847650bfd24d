#include "ui/game_folder.h"

#include <filesystem>
#include <string>

#include "base/error.h"
#include "base/in_quotes.h"
#include "platform/platform.h"

namespace zev::ui {
namespace {

// The folder as a whole path, as the window and the error line name it.
std::string whole(const std::filesystem::path& folder) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  return platform::utf8_of((error ? folder : absolute).lexically_normal().make_preferred());
}

}  // namespace

void make_game_resource_folder() {
  std::error_code error;
  std::filesystem::create_directories(kGameResourceFolder, error);
  if (error || !std::filesystem::is_directory(kGameResourceFolder)) {
    throw Error("cannot create the game resource folder " + in_quotes(whole(kGameResourceFolder)) +
                ": " + (error ? error.message() : "a file stands in its place"));
  }
}

}  // namespace zev::ui
