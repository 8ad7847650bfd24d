#include "ui/game_folder.h"

#include <filesystem>
#include <string>

#include "base/error.h"

namespace zev::ui {

void make_game_resource_folder() {
  std::error_code error;
  std::filesystem::create_directories(kGameResourceFolder, error);
  if (error || !std::filesystem::is_directory(kGameResourceFolder)) {
    throw Error(std::string("cannot create the game resource folder \"") + kGameResourceFolder +
                "\": " + (error ? error.message() : "a file stands in its place"));
  }
}

}  // namespace zev::ui
