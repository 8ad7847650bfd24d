#include "render/scaled_picture.h"

#include "render/error.h"
#include "render/resample.h"

namespace zev::render {
namespace {

template <typename Scale>
Raster read_and_scale(const PictureSource& pictures, const std::string& path, Scale scale) {
  Picture picture = pictures.read(path);  // its errors name the file already
  try {
    return scale(picture);
  } catch (const Error& error) {
    throw Error("picture \"" + path + "\": " + error.what());
  }
}

}  // namespace

Raster read_scaled(const PictureSource& pictures, const std::string& path, int width, int height) {
  return read_and_scale(pictures, path, [&](const Picture& picture) {
    return scale_lanczos(picture.pixels, width, height);
  });
}

Raster read_scaled(const PictureSource& pictures, const std::string& path,
                   const std::function<ScaleTarget(int width, int height)>& target) {
  return read_and_scale(pictures, path, [&](const Picture& picture) {
    const ScaleTarget wanted = target(picture.pixels.width(), picture.pixels.height());
    return scale_lanczos_rows(picture.pixels, wanted.width, wanted.height, wanted.rows);
  });
}

Raster read_scaled_palette_by_nearest(const PictureSource& pictures, const std::string& path,
                                      int width, int height) {
  return read_and_scale(pictures, path, [&](const Picture& picture) {
    return scale_palette_by_nearest(picture, width, height);
  });
}

}  // namespace zev::render
