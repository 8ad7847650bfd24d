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

// The three files of a set were written, but the DDS script did not convert them.
struct ConversionFailure {
  std::string set_name;
  std::vector<std::string> saved_files;  // as the "Saved" lines name them
  std::string folder;                    // the working folder that holds them, whole
  // When the script ran: how it ended and what it wrote on standard error.
  std::optional<sibling_tools::ToolRun> run;
  // When it could not be started: why, and whether that was for want of Python.
  std::string not_started;
  bool interpreter_missing = false;
};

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
  // Tells the user that the three PNG files of the set were saved but not converted: the
  // DDS script failed (it converts every set in the folder, so the failure may be
  // another's, which its own lines name) or could not be started.
  std::function<void(const ConversionFailure& failure)> warn_conversion_failed;
  // Shows (true) and takes away (false) the sign that the program is busy, around the
  // writes and the DDS script.
  std::function<void(bool busy)> show_busy;
  // How the window waits for the DDS script; empty: a plain blocking wait.
  sibling_tools::ChildWait wait_for_script;
};

// The working folder, which holds the files of a set, as a whole path.
std::string working_folder();

// The insignia image of the current design for a column count of 1, 2 or 3.
using RenderInsignia = std::function<render::Raster(int columns)>;

// Runs one export. The name is checked before anything is written; a refused one is
// asked for again, and when files of the set exist the user chooses whether to replace
// them. Then, for each column count in turn: render, write the file (replacing one of
// that name only once the new one is complete), then "Saved <file name>" on `out`.
// Then the DDS script, whose standard error is copied to `err` as it comes, and the
// closing box: the announcement when the script ended with status 0, otherwise (its error
// line on `out`, or a script that cannot be started) the conversion warning. A render or
// a write that fails throws zev::Error at once, saying that the set was not created and
// why: the files already written stay, and nothing after it happens.
void export_set(const RenderInsignia& render, const ExportDialogs& dialogs,
                std::ostream& out = std::cout, std::ostream& err = std::cerr);

}  // namespace zev::set_export
