#include "export/set_export.h"

#include "export/tool_launcher.h"
#include "io/png_writer.h"
#include "io/set_file_name.h"

namespace zev::set_export {

void export_set(const RenderInsignia& render, const ExportDialogs& dialogs, std::ostream& out) {
  const std::optional<std::string> set_name = dialogs.ask_set_name();
  if (!set_name || set_name->empty()) {
    dialogs.warn_no_name();
    return;
  }
  for (int columns = 1; columns <= 3; ++columns) {
    const render::Raster image = render(columns);
    const std::string file_name = io::set_file_name(*set_name, columns);
    io::write_png(image, file_name);
    out << "Saved " << file_name << std::endl;
  }
  if (sibling_tools::run_sibling_tool(sibling_tools::kDdsScript, out)) {
    dialogs.announce_set_created();
  } else {
    dialogs.warn_conversion_failed(*set_name);
  }
}

}  // namespace zev::set_export
