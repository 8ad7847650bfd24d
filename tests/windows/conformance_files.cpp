// conformance-files FOLDER: writes every conformance design as a design file,
// FOLDER/design-N.json, with the pictures that it names beside it as PNG files, and
// FOLDER/designs.txt with a line "N name" for each, so that a build for another system
// renders the designs through its own zev-render, from files, as a user's would.

#include <QByteArray>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>

#include "conformance_designs.h"
#include "io/design_file.h"
#include "io/png_writer.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

// Points the design's pictures into `folder`, writing each picture there once.
void place_pictures(zev::render::DesignSettings& design, const fs::path& folder,
                    std::set<std::string>& written) {
  const auto& pictures = zev::conformance::pictures();
  for (const auto& setting : zev::render::image_path_settings) {
    std::string& path = design.*setting.field;
    if (path.empty()) {
      continue;
    }
    const fs::path placed = folder / zev::platform::path_from_utf8(path);
    if (pictures.exists(path) && written.insert(path).second) {
      zev::io::write_png(pictures.read(path)->pixels, zev::platform::utf8_of(placed));
    }
    path = zev::platform::utf8_of(placed);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: conformance-files FOLDER\n";
    return 2;
  }
  try {
    const fs::path folder = fs::absolute(argv[1]);
    fs::create_directories(folder);
    std::ofstream index(folder / "designs.txt");
    std::set<std::string> written;
    int number = 0;
    for (auto design : zev::conformance::designs()) {
      place_pictures(design.settings, folder, written);
      const std::string file = "design-" + std::to_string(++number) + ".json";
      zev::io::save_design(design.settings, zev::platform::utf8_of(folder / file));
      index << number << ' ' << design.name << '\n';
    }
    return index ? 0 : 1;
  } catch (const std::exception& error) {
    std::cerr << "conformance-files: " << error.what() << '\n';
    return 1;
  }
}
