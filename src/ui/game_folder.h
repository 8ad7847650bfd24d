#pragma once

namespace zev::ui {

// The game's resource folder, made under the working directory at start-up.
inline constexpr const char* kGameResourceFolder = "res/gui/maps/vehicles/decals/insignia";

// Makes every missing folder of kGameResourceFolder, outer ones first; folders that
// exist already, and what they hold, are left alone. Throws zev::Error on failure.
void make_game_resource_folder();

}  // namespace zev::ui
