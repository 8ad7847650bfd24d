// Fuzz target: design-file bytes through the loader, then renders of one, two and three
// columns. Image paths resolve to the generated pictures of known_pictures.h, so a design
// reaches every picture slot without touching the disk.

#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "io/design_file.h"
#include "known_pictures.h"
#include "base/error.h"
#include "render/pipeline.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  zev::render::DesignSettings design;
  try {
    design = zev::io::parse_design(bytes, zev::fuzz::kDesignFile);
  } catch (const zev::Error&) {
    return 0;  // refusing a design file is a correct result
  }
  const zev::render::RenderContext ctx{design, zev::fuzz::known_pictures()};
  for (int columns = 1; columns <= 3; ++columns) {
    try {
      const auto image = zev::render::create_image_with_effects(ctx, columns);
      if (image.width() != 256 || image.height() != 256) {
        __builtin_trap();
      }
    } catch (const zev::Error&) {
      // a named picture that cannot be decoded ends the render with a message
    }
  }
  return 0;
}
