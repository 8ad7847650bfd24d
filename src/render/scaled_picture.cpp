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

bool every_row(const ScaleRequest& request) {
  return request.rows.first == 0 && request.rows.count == request.height;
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
  if (every_row(request)) {
    return scale_lanczos(picture.pixels, request.width, request.height);
  }
  return scale_lanczos_rows(picture.pixels, request.width, request.height, request.rows);
}

SharedRaster read_scaled(const PictureSource& pictures, const std::string& path, int width,
                         int height) {
  return read_and_scale(pictures, path, [=](const Picture&) {
    return ScaleRequest{width, height, Scaling::lanczos, RowWindow{0, height}};
  });
}

SharedRaster read_scaled(const PictureSource& pictures, const std::string& path,
                         const std::function<ScaleTarget(int width, int height)>& target) {
  return read_and_scale(pictures, path, [&](const Picture& picture) {
    const ScaleTarget wanted = target(picture.pixels.width(), picture.pixels.height());
    return ScaleRequest{wanted.width, wanted.height, Scaling::lanczos, wanted.rows};
  });
}

SharedRaster read_scaled_in_stored_layout(const PictureSource& pictures, const std::string& path,
                                          int width, int height) {
  return read_and_scale(pictures, path, [=](const Picture&) {
    return ScaleRequest{width, height, Scaling::stored_layout, RowWindow{0, height}};
  });
}

}  // namespace zev::render
