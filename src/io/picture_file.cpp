#include "io/picture_file.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QtGlobal>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "io/regular_file.h"
#include "render/error.h"

namespace zev::io {
namespace {

[[noreturn]] void fail(const std::string& path, const std::string& cause) {
  throw Error("cannot read picture \"" + path + "\": " + cause);
}

bool is_indexed(QImage::Format format) {
  return format == QImage::Format_Indexed8 || format == QImage::Format_Mono ||
         format == QImage::Format_MonoLSB;
}

// Qt's decoders report details (such as libjpeg's "Corrupt JPEG data") as Qt warnings.
// While a picture is decoded they are kept, to go into the error message, instead of
// appearing on standard error on their own. (libpng writes its own errors to standard
// error directly; those cannot be caught here.)
class DecoderWarnings {
 public:
  DecoderWarnings() : previous_(qInstallMessageHandler(&DecoderWarnings::keep)) {}
  ~DecoderWarnings() {
    qInstallMessageHandler(previous_);
    kept().clear();
  }
  DecoderWarnings(const DecoderWarnings&) = delete;
  DecoderWarnings& operator=(const DecoderWarnings&) = delete;

  std::string text() const { return kept(); }

  // libjpeg fills a file that ends too early with grey and only warns about it.
  bool data_ended_early() const {
    return QString::fromStdString(kept()).contains("premature end", Qt::CaseInsensitive);
  }

 private:
  static std::string& kept() {
    static std::string text;
    return text;
  }
  static void keep(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (!kept().empty()) {
      kept() += "; ";
    }
    kept() += message.toStdString();
  }
  QtMessageHandler previous_;
};

// Formats that Qt's decoders write as 32-bit 0xAARRGGBB words, straight alpha
// (RGB32 with alpha 0xFF).
bool is_argb_words(QImage::Format format) {
  return format == QImage::Format_ARGB32 || format == QImage::Format_RGB32;
}

// 0xAARRGGBB words to R, G, B, A bytes, in place; `opaque` sets alpha 255.
void argb_words_to_rgba(render::Raster& raster, bool opaque) {
  const std::uint32_t alpha = opaque ? 0xFF000000U : 0U;
  static_assert(sizeof(render::Rgba) == sizeof(std::uint32_t));
  auto* words = reinterpret_cast<std::uint32_t*>(raster.pixels().data());
  const std::size_t count = raster.pixels().size();
  if constexpr (std::endian::native == std::endian::little) {
    // Bytes B, G, R, A become R, G, B, A: swap the low and the third byte.
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t v = words[i];
      words[i] = (v & 0xFF00FF00U) | ((v >> 16) & 0xFFU) | ((v & 0xFFU) << 16) | alpha;
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t v = words[i] | alpha;
      raster.pixels()[i] =
          render::Rgba{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                       static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 24)};
    }
  }
}

render::Raster copy_as_rgba(QImage image) {
  image.convertTo(QImage::Format_RGBA8888);
  auto raster = render::Raster::for_overwrite(image.width(), image.height());
  const auto row_bytes = static_cast<std::size_t>(image.width()) * sizeof(render::Rgba);
  for (int y = 0; y < image.height(); ++y) {
    std::memcpy(raster.row(y).data(), image.constScanLine(y), row_bytes);
  }
  return raster;
}

std::string cause_of(const QImageReader& reader, const DecoderWarnings& warnings) {
  std::string cause;
  switch (warnings.data_ended_early() ? QImageReader::InvalidDataError : reader.error()) {
    case QImageReader::UnsupportedFormatError:
      cause = "not a picture in a format that can be read";
      break;
    case QImageReader::InvalidDataError:
      cause = "the file is damaged or incomplete";
      break;
    case QImageReader::DeviceError:
      cause = "the file cannot be read";
      break;
    default:
      cause = reader.errorString().toStdString();
      break;
  }
  const std::string details = warnings.text();
  return details.empty() ? cause : cause + " (" + details + ")";
}

// The same limit that Qt applies to the images it allocates itself, in bytes.
qint64 allocation_limit() {
  return static_cast<qint64>(QImageReader::allocationLimit()) << 20;
}

}  // namespace

QByteArray read_picture_file(const std::string& path) {
  const qint64 limit = allocation_limit();
  return read_regular_file(path, limit > 0 ? limit : std::numeric_limits<qint64>::max(), "picture");
}

render::Picture decode_picture(const QByteArray& bytes, const std::string& path) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  const DecoderWarnings warnings;
  // The format comes from the content, whatever the file name says.
  QImageReader reader(&buffer);
  reader.setAutoTransform(false);
  const QImage::Format stored = reader.imageFormat();
  const QSize size = reader.size();
  const qint64 limit = allocation_limit();
  if (size.isValid() && limit > 0 && 4LL * size.width() * size.height() > limit) {
    fail(path, "the picture is too large (" + std::to_string(size.width()) + " x " +
                   std::to_string(size.height()) + " pixels)");
  }

  // PNG and JPEG decode to 0xAARRGGBB words. Given an image of that format and size,
  // the decoder writes straight into it, so the raster's own memory receives the
  // pixels and only the byte order is left to change: no second image, no copy.
  if (is_argb_words(stored) && size.isValid() && !size.isEmpty()) {
    auto raster = render::Raster::for_overwrite(size.width(), size.height());
    auto* memory = reinterpret_cast<uchar*>(raster.pixels().data());
    QImage image(memory, size.width(), size.height(), size.width() * 4, stored);
    if (!reader.read(&image) || warnings.data_ended_early()) {
      fail(path, cause_of(reader, warnings));
    }
    if (image.constBits() == memory) {
      argb_words_to_rgba(raster, stored == QImage::Format_RGB32);
      return render::Picture{std::move(raster), false};
    }
    const bool indexed = is_indexed(image.format());
    return render::Picture{copy_as_rgba(std::move(image)), indexed};
  }

  QImage image;
  if (!reader.read(&image) || warnings.data_ended_early()) {
    fail(path, cause_of(reader, warnings));
  }
  const bool indexed = is_indexed(image.format());
  return render::Picture{copy_as_rgba(std::move(image)), indexed};
}

}  // namespace zev::io
