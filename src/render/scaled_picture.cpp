#include "render/scaled_picture.h"

#include "render/error.h"
#include "render/resample.h"

namespace zev::render {
namespace {

template <typename Request>
SharedRaster read_and_scale(const PictureSource& pictures, const std::string& path,
                            Request request_for) {
  const SharedPicture picture = pictures.read(path);  // its errors name the file already
  try {
    return pictures.scaled(picture, request_for(*picture));
  } catch (const Error& error) {
    throw Error("picture \"" + path + "\": " + error.what());
  }
}

}  // namespace

SharedRaster PictureSource::scaled(const SharedPicture& picture,
                                   const ScaleRequest& request) const {
  return std::make_shared<const Raster>(scale_picture(*picture, request));
}

Raster scale_picture(const Picture& picture, const ScaleRequest& request) {
  switch (request.scaling) {
    case Scaling::stored_layout:
      return scale_in_stored_layout(picture, request.width, request.height);
    case Scaling::lanczos:
      break;
  }
  return scale_lanczos(picture.pixels, request.width, request.height);
}

SharedRaster read_scaled(const PictureSource& pictures, const std::string& path, int width,
                         int height) {
  return read_scaled(pictures, path, [=](int, int) { return PictureSize{width, height}; });
}

SharedRaster read_scaled(const PictureSource& pictures, const std::string& path,
                         const std::function<PictureSize(int width, int height)>& target_size) {
  return read_and_scale(pictures, path, [&](const Picture& picture) {
    const PictureSize size = target_size(picture.pixels.width(), picture.pixels.height());
    return ScaleRequest{size.width, size.height, Scaling::lanczos};
  });
}

SharedRaster read_scaled_in_stored_layout(const PictureSource& pictures, const std::string& path,
                                          int width, int height) {
  return read_and_scale(pictures, path, [&](const Picture&) {
    return ScaleRequest{width, height, Scaling::stored_layout};
  });
}

}  // namespace zev::render
