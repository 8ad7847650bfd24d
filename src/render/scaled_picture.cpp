/*
 * Turns a picture's path into pixels of an exact size. The path-based entry points differ only in
 * the request they build: each hands a callable to one shared helper, which reads the picture,
 * asks the callable for the request and passes both to the picture source. The source's scaling
 * ends in a single dispatch that picks Lanczos or nearest pixel from the request and from whether
 * the picture is indexed.
 */
#include "render/scaled_picture.h"

#include "base/error.h"
#include "base/in_quotes.h"
#include "render/resample.h"
#include "render/weight_tables.h"

namespace zev::render {
namespace {

// The request is built inside the try block, so an Error from the callable gets the path prefix
// just as one from scaling does; other exception types pass through unchanged.
template <typename Request>
SharedRaster read_and_scale(const PictureSource& pictures, const std::string& path,
                            Request request_for) {
  const SharedPicture picture = pictures.read(path);  // its errors name the file already
  try {
    return pictures.scaled(picture, request_for(*picture));
  } catch (const Error& error) {
    throw Error("picture " + in_quotes(path) + ": " + error.what());
  }
}

}  // namespace

SharedRaster PictureSource::scaled(const SharedPicture& picture,
                                   const ScaleRequest& request) const {
  WeightTables tables;
  return std::make_shared<const Raster>(scale_picture(*picture, request, tables));
}

Raster scale_picture(const Picture& picture, const ScaleRequest& request, WeightTables& tables) {
  if (request.scaling == Scaling::lanczos) {
    return scale_lanczos_rows(picture.pixels, request.width, request.height, request.rows,
                              picture.opacity, tables);
  }
  if (picture.indexed) {
    return scale_nearest(picture.pixels, request.width, request.height);
  }
  // The full window stands in for request.rows, so indexed and true-colour pictures both come back
  // request.height rows tall.
  return scale_lanczos_rows(picture.pixels, request.width, request.height,
                            RowWindow{0, request.height}, picture.opacity, tables);
}

Raster scale_nearest(const Raster& src, int width, int height) {
  check_scale_target(width, height);
  if (src.width() == width && src.height() == height) {
    return src;
  }
  Raster out = Raster::for_overwrite(width, height);
  for (int y = 0; y < height; ++y) {
    // The source row under the output row's centre, (y + 0.5) * src.height() / height, in whole
    // numbers: 5 rows to 2 picks 5 / 4 = 1 and 15 / 4 = 3. As 2y + 1 is below 2 * height, the
    // result stays below src.height().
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

SharedRaster read_scaled(const PictureSource& pictures, const std::string& path, int width,
                         int height) {
  return read_and_scale(pictures, path, [=](const Picture&) {
    return ScaleRequest{width, height, Scaling::lanczos, RowWindow{0, height}};
  });
}

SharedRaster read_scaled(const PictureSource& pictures, const std::string& path,
                         const std::function<ScaleRequest(int width, int height)>& target) {
  return read_and_scale(pictures, path, [&](const Picture& picture) {
    ScaleRequest wanted = target(picture.width(), picture.height());
    // Lanczos is also what makes scale_picture honour the rows that the target names.
    wanted.scaling = Scaling::lanczos;
    return wanted;
  });
}

SharedRaster read_scaled_palette_by_nearest(const PictureSource& pictures, const std::string& path,
                                            int width, int height) {
  return read_and_scale(pictures, path, [=](const Picture&) {
    return ScaleRequest{width, height, Scaling::palette_by_nearest, RowWindow{0, height}};
  });
}

}  // namespace zev::render
