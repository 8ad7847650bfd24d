/*
 * Drives one export from the name prompt to the closing box. export_set settles the name and the
 * question of overwriting first, so stopping at either writes nothing; only then does
 * write_and_convert render, write and run the script. A failed render or write leaves as an
 * exception, while a failed script comes back as a ConversionFailure value, because by then the
 * images exist and the user has to hear that too.
 */
#include "export/set_export.h"

#include <exception>
#include <filesystem>

#include "base/error.h"
#include "base/in_quotes.h"
#include "io/png_writer.h"
#include "io/set_file_name.h"
#include "platform/platform.h"

namespace zev::set_export {
namespace {

// The name to export under, asked again after each refused one; nothing when the user
// gave none.
std::optional<std::string> chosen_set_name(const ExportDialogs& dialogs) {
  std::string typed;
  for (;;) {
    const std::optional<std::string> name = dialogs.ask_set_name(typed);
    // A cancelled prompt and an empty entry end the same way, so a name that is returned is never
    // empty.
    if (!name || name->empty()) {
      dialogs.warn_no_name();
      return std::nullopt;
    }
    if (io::is_allowed_set_name(*name)) {
      return name;
    }
    dialogs.warn_refused_name(*name);
    typed = *name;
  }
}

// The set's files that are there already, a dangling symbolic link included.
std::vector<std::string> existing_files(const std::string& set_name) {
  std::vector<std::string> existing;
  for (int columns = 1; columns <= 3; ++columns) {
    const std::string file = io::set_file_name(set_name, columns);
    std::error_code error;
    // symlink_status looks at the link itself, so one with no target still has a type. With the
    // error code it does not throw on a failed look-up; whatever is not plainly not_found counts
    // as existing, so in doubt the user is asked.
    if (std::filesystem::symlink_status(platform::path_from_utf8(file), error).type() !=
        std::filesystem::file_type::not_found) {
      existing.push_back(file);
    }
  }
  return existing;
}

// Ties the busy sign to a scope, so it goes away on a normal return and on a throw alike, and
// before export_set opens the closing box. A copy would take the sign away twice, hence the
// deleted copying.
class BusySign {
 public:
  explicit BusySign(const ExportDialogs& dialogs) : dialogs_(dialogs) { show(true); }
  ~BusySign() { show(false); }
  BusySign(const BusySign&) = delete;
  BusySign& operator=(const BusySign&) = delete;

 private:
  void show(bool busy) const {
    // Calling an empty std::function throws, so this callback may be left unset, unlike the
    // prompts and warnings, which are called unchecked.
    if (dialogs_.show_busy) {
      dialogs_.show_busy(busy);
    }
  }
  const ExportDialogs& dialogs_;
};

// Writes the three files and runs the DDS script; nothing when the script converted them.
std::optional<ConversionFailure> write_and_convert(const RenderInsignia& render,
                                                   const std::string& set_name,
                                                   const ExportDialogs& dialogs, std::ostream& out,
                                                   std::ostream& err) {
  const BusySign busy(dialogs);
  ConversionFailure failure;
  failure.set_name = set_name;
  failure.folder = working_folder();
  try {
    for (int columns = 1; columns <= 3; ++columns) {
      const render::Raster image = render(columns);
      const std::string file_name = io::set_file_name(set_name, columns);
      io::write_png(image, file_name);
      out << "Saved " << file_name << std::endl;
      failure.saved_files.push_back(file_name);
    }
  } catch (const std::exception& error) {
    throw Error("the set " + in_quotes(set_name) + " was not created: " + error.what());
  }
  try {
    sibling_tools::ToolRun run = sibling_tools::run_sibling_tool_reading_errors(
        sibling_tools::kDdsScript, out, err, dialogs.wait_for_script);
    if (run.succeeded) {
      return std::nullopt;
    }
    // Set on this path alone: the handlers below leave run empty and fill not_started instead,
    // which is how the warning can tell the two cases apart.
    failure.run = std::move(run);
  } catch (const sibling_tools::ToolNotStarted& error) {
    failure.not_started = error.what();
    failure.interpreter_missing = error.interpreter_missing();
  } catch (const std::exception& error) {  // such as a base directory that cannot be found
    failure.not_started = error.what();
  }
  return failure;
}

}  // namespace

std::string working_folder() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  // The fallback is wording for a message, not a path, so the result must not be used to open
  // files.
  return error ? std::string("the working folder") : platform::utf8_of(folder);
}

void export_set(const RenderInsignia& render, const ExportDialogs& dialogs, std::ostream& out,
                std::ostream& err) {
  const std::optional<std::string> set_name = chosen_set_name(dialogs);
  if (!set_name) {
    return;
  }
  const std::vector<std::string> existing = existing_files(*set_name);
  if (!existing.empty() && !dialogs.confirm_replace(existing)) {
    return;
  }
  const std::optional<ConversionFailure> failure =
      write_and_convert(render, *set_name, dialogs, out, err);
  if (failure) {
    dialogs.warn_conversion_failed(*failure);
  } else {
    dialogs.announce_set_created();
  }
}

}  // namespace zev::set_export
