#include "io/picture_reader.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <cstring>
#include <filesystem>

#include "render/error.h"

namespace zev::io {
namespace {

bool is_indexed(QImage::Format format) {
  return format == QImage::Format_Indexed8 || format == QImage::Format_Mono ||
         format == QImage::Format_MonoLSB;
}

render::Raster to_raster(const QImage& image) {
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  render::Raster raster(rgba.width(), rgba.height());
  const auto row_bytes = static_cast<std::size_t>(rgba.width()) * sizeof(render::Rgba);
  for (int y = 0; y < rgba.height(); ++y) {
    std::memcpy(raster.row(y).data(), rgba.constScanLine(y), row_bytes);
  }
  return raster;
}

[[noreturn]] void fail(const std::string& path, const std::string& cause) {
  throw Error("cannot read picture \"" + path + "\": " + cause);
}

}  // namespace

bool PictureReader::exists(const std::string& path) const {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::path(path), error);
}

render::Picture PictureReader::read(const std::string& path) const {
  const QString file = QString::fromStdString(path);
  const QFileInfo info(file);
  if (info.isDir()) {
    fail(path, "it is a directory");
  }
  QImageReader reader(file);
  reader.setAutoTransform(false);
  QImage image;
  if (!reader.read(&image)) {
    fail(path, reader.errorString().toStdString());
  }
  return render::Picture{to_raster(image), is_indexed(image.format())};
}

}  // namespace zev::io
