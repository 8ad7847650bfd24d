#pragma once
// Set export: asks for a set name, writes the insignia images of the current design for
// one, two and three columns as <name>_1.png, <name>_2.png and <name>_3.png
// (io::set_file_name), runs the DDS script and tells the user whether the set was added.
// The dialogs and the render come from the caller, so the export itself needs no window.

#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "export/tool_launcher.h"
#include "render/raster.h"

namespace zev::set_export {

// What the export asks of the window.
struct ExportDialogs {
  // The set name as the user typed it, or nothing when the prompt was cancelled or closed.
  // The entry starts with `typed`: empty at first, the refused name when asked again.
  std::function<std::optional<std::string>(const std::string& typed)> ask_set_name;
  // Tells the user that no name was entered; the export ends after it.
  std::function<void()> warn_no_name;
  // Tells the user that the name was refused and what a name may hold
  // (io::kSetNameRule); the prompt comes again after it.
  std::function<void(const std::string& set_name)> warn_refused_name;
  // Asks whether to replace the set's files that exist already; false keeps them, and
  // the export ends with nothing written.
  std::function<bool(const std::vector<std::string>& existing_files)> confirm_replace;
  // Tells the user that the set was added, once the DDS script has ended with status 0.
  std::function<void()> announce_set_created;
  // Tells the user that the three PNG files of the named set were saved but the DDS
  // script failed (it converts every set in the folder, so the failure may be another's).
  std::function<void(const std::string& set_name)> warn_conversion_failed;
  // Shows (true) and takes away (false) the sign that the program is busy, around the
  // writes and the DDS script.
  std::function<void(bool busy)> show_busy;
  // How the window waits for the DDS script; empty: a plain blocking wait.
  sibling_tools::ChildWait wait_for_script;
};

// The insignia image of the current design for a column count of 1, 2 or 3.
using RenderInsignia = std::function<render::Raster(int columns)>;

// Runs one export. The name is checked before anything is written; a refused one is
// asked for again, and when files of the set exist the user chooses whether to replace
// them. Then, for each column count in turn: render, write the file (replacing one of
// that name only once the new one is complete), then "Saved <file name>" on `out`.
// Then the DDS script and the closing box: the announcement when the script ended with
// status 0, otherwise its error line on `out` and the conversion warning. A render, a
// write or a DDS script that cannot be started throws zev::Error at once, saying that
// the set was not created and why: the files already written stay, and nothing after
// it happens.
void export_set(const RenderInsignia& render, const ExportDialogs& dialogs,
                std::ostream& out = std::cout);

}  // namespace zev::set_export
