// Fuzz target: picture-file bytes through the decoder, then into every picture slot of
// one render (stripe, shape, background, dirt and wear). The first kHeaderSize bytes
// choose the design settings that change how pictures are scaled and blended; the rest
// is the picture file.

#include <QByteArray>
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

#include "io/picture_decode.h"
#include "base/error.h"
#include "render/pipeline.h"
#include "support/fake_pictures.h"

namespace {

constexpr std::size_t kHeaderSize = 6;

// Header bytes: stripe width, stripe height, shape size, dirt intensity, wear intensity,
// then bits 0-1 column count (1 + value % 3) and bit 2 "Retain Aspect Ratio".
zev::render::DesignSettings design_from(const std::uint8_t* header) {
  zev::render::DesignSettings design;
  design.stripe_width.set(header[0] % 87);
  design.stripe_height.set(header[1] * 260 / 255);
  design.shape_size.set(10 + header[2] % 46);
  design.dirt_intensity.set(header[3] % 101);
  design.wear_intensity.set(header[4] % 101);
  design.retain_aspect_ratio.set((header[5] & 4) != 0);
  design.use_stripe_image.set(true);
  design.stripe_image_path = "picture";
  design.enable_image.set(true);
  design.shape_image_path = "picture";
  design.use_bg_image.set(true);
  design.bg_image_path = "picture";
  design.apply_dirt_effect.set(true);
  design.texture_image_path = "picture";
  design.apply_wear_effect_var.set(true);
  design.wear_texture_path = "picture";
  return design;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);  // lets Qt find its image format plugins
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderSize) {
    return 0;
  }
  const QByteArray file(reinterpret_cast<const char*>(data + kHeaderSize),
                        static_cast<qsizetype>(size - kHeaderSize));
  zev::test::FakePictures pictures;
  try {
    const auto picture = zev::io::decode_picture(file, "picture");
    pictures.add("picture", picture.pixels, picture.indexed);
  } catch (const zev::Error&) {
    return 0;  // refusing a damaged picture is a correct result
  }
  const auto design = design_from(data);
  const zev::render::RenderContext ctx{design, pictures};
  try {
    const auto image = zev::render::create_image_with_effects(ctx, 1 + (data[5] & 3) % 3);
    if (image.width() != 256 || image.height() != 256) {
      __builtin_trap();
    }
  } catch (const zev::Error&) {
    // a picture too small for a scale the design asks for ends the render with a message
  }
  return 0;
}
