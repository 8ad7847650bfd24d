// zev-render: renders insignia images from a design file, without a window, through
// the same pipeline and PNG writer as the editor.
// Exit status: 0 when every file was written; 1 when a render or a write failed (a failed
// render writes no file), whatever the failure, running out of memory included; 2 for bad
// usage or a design file that is refused or unreadable. Every failure is one line on
// standard error.

#include <QCoreApplication>
#include <array>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "arguments.h"
#include "base/error.h"
#include "base/in_quotes.h"
#include "io/design_file.h"
#include "io/picture_store.h"
#include "io/png_writer.h"
#include "io/set_file_name.h"
#include "platform/platform.h"
#include "render/pipeline.h"

namespace {

using zev::tools::RenderRequest;

constexpr int kWritten = 0;
constexpr int kRenderFailed = 1;
constexpr int kRefused = 2;

// Renders every image first and writes only when all succeeded. One picture session for
// the run: each picture file is read and decoded once, and every image shows it as it was
// then.
void render_and_write(const RenderRequest& request, const zev::render::DesignSettings& design) {
  zev::io::PictureStore store;
  const zev::io::PictureStore::Session pictures(store);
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
                       zev::io::set_file_name(request.set_name, columns));
  }
}

// Any failure, expected or not, becomes one line on standard error and a status: a
// zev::Error (its message names the file and the cause) gives `refused`, anything else
// gives kRenderFailed, named after `subject`.
template <typename Action>
int guarded(const std::string& subject, int refused, Action&& action) {
  try {
    return action();
  } catch (const zev::Error& error) {
    std::cerr << "zev-render: " << error.what() << '\n';
    return refused;
  } catch (const std::bad_alloc&) {
    std::cerr << "zev-render: " << subject << ": not enough memory\n";
  } catch (const std::exception& error) {
    std::cerr << "zev-render: " << subject << ": " << error.what() << '\n';
  } catch (...) {
    std::cerr << "zev-render: " << subject << ": unknown failure\n";
  }
  return kRenderFailed;
}

// An exception that escapes where none may (a destructor, a noexcept function) would
// abort the program: it ends with one line and status 1 instead.
[[noreturn]] void on_terminate() {
  std::cerr << "zev-render: internal failure" << std::endl;
  std::_Exit(kRenderFailed);
}

int run(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // lets Qt find its image format plugins
  const std::vector<std::string> args = zev::platform::arguments(argc, argv);
  const auto parsed = zev::tools::parse_arguments(args);
  if (const auto* problem = std::get_if<std::string>(&parsed)) {
    std::cerr << "zev-render: " << *problem << '\n' << zev::tools::kUsage << '\n';
    return kRefused;
  }
  const RenderRequest& request = std::get<RenderRequest>(parsed);
  zev::render::DesignSettings design;
  const int loaded =
      guarded("cannot read design file " + zev::in_quotes(request.design_path), kRefused, [&] {
        design = zev::io::load_design(request.design_path);
        return kWritten;
      });
  if (loaded != kWritten) {
    return loaded;
  }
  return guarded("cannot render " + zev::in_quotes(request.design_path), kRenderFailed, [&] {
    render_and_write(request, design);
    return kWritten;
  });
}

}  // namespace

int main(int argc, char** argv) {
  std::set_terminate(on_terminate);
  return guarded("failed", kRenderFailed, [&] { return run(argc, argv); });
}
