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
  return read_scaled(pictures, path, [=](int, int) { return PictureSize{width, height}; });
}

Raster read_scaled(const PictureSource& pictures, const std::string& path,
                   const std::function<PictureSize(int width, int height)>& target_size) {
  return read_and_scale(pictures, path, [&](const Picture& picture) {
    const PictureSize size = target_size(picture.pixels.width(), picture.pixels.height());
    return scale_lanczos(picture.pixels, size.width, size.height);
  });
}

Raster read_scaled_in_stored_layout(const PictureSource& pictures, const std::string& path,
                                    int width, int height) {
  return read_and_scale(pictures, path, [&](const Picture& picture) {
    return scale_in_stored_layout(picture, width, height);
  });
}

}  // namespace zev::render
