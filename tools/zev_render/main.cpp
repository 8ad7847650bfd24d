// zev-render: renders insignia images from a design file, without a window, through
// the same pipeline and PNG writer as the editor.
// Exit status: 0 when every file was written; 1 when a render or a write failed (a failed
// render writes no file); 2 for bad usage or a design file that is refused or unreadable.

#include <QCoreApplication>
#include <array>
#include <iostream>
#include <string>
#include <vector>

#include "arguments.h"
#include "io/design_file.h"
#include "io/picture_reader.h"
#include "io/png_writer.h"
#include "render/error.h"
#include "render/pipeline.h"

namespace {

using zev::tools::RenderRequest;

constexpr int kWritten = 0;
constexpr int kRenderFailed = 1;
constexpr int kRefused = 2;

// Renders every image first and writes only when all succeeded.
void render_and_write(const RenderRequest& request, const zev::render::DesignSettings& design) {
  const zev::io::PictureReader pictures;
  const zev::render::RenderContext ctx{design, pictures};
  if (request.columns != 0) {
    zev::io::write_png(zev::render::create_image_with_effects(ctx, request.columns),
                       request.out_path);
    return;
  }
  std::vector<zev::render::Raster> images;
  for (int columns = 1; columns <= 3; ++columns) {
    images.push_back(zev::render::create_image_with_effects(ctx, columns));
  }
  for (int columns = 1; columns <= 3; ++columns) {
    zev::io::write_png(images[static_cast<std::size_t>(columns - 1)],
                       request.set_name + "_" + std::to_string(columns) + ".png");
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // lets Qt find its image format plugins
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto parsed = zev::tools::parse_arguments(args);
  if (const auto* problem = std::get_if<std::string>(&parsed)) {
    std::cerr << "zev-render: " << *problem << '\n' << zev::tools::kUsage << '\n';
    return kRefused;
  }
  const RenderRequest& request = std::get<RenderRequest>(parsed);
  zev::render::DesignSettings design;
  try {
    design = zev::io::load_design(request.design_path);
  } catch (const zev::Error& error) {
    std::cerr << "zev-render: " << error.what() << '\n';
    return kRefused;
  }
  try {
    render_and_write(request, design);
  } catch (const zev::Error& error) {
    std::cerr << "zev-render: " << error.what() << '\n';
    return kRenderFailed;
  }
  return kWritten;
}
