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

Raster scale_nearest(const Raster& src, int width, int height) {
  check_scale_target(width, height);
  if (src.width() == width && src.height() == height) {
    return src;
  }
  Raster out = Raster::for_overwrite(width, height);
  for (int y = 0; y < height; ++y) {
    const int sy =
        static_cast<int>((static_cast<long long>(y) * 2 + 1) * src.height() / (2LL * height));
    for (int x = 0; x < width; ++x) {
      const int sx =
          static_cast<int>((static_cast<long long>(x) * 2 + 1) * src.width() / (2LL * width));
      out.at(x, y) = src.at(sx, sy);
    }
  }
  return out;
}

Raster scale_palette_by_nearest(const Picture& picture, int width, int height) {
  return picture.indexed ? scale_nearest(picture.pixels, width, height)
                         : scale_lanczos(picture.pixels, width, height);
}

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
