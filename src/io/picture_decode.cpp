#include "io/picture_file.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QtGlobal>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>

#include "base/error.h"
#include "io/jpeg_decode.h"
#include "io/picture_limits.h"
#include "io/png_decode.h"

// PNG and JPEG files go to their own decoders (png_decode.h, jpeg_decode.h); every other
// format to Qt's.
//
// Every pixel of a decoded picture is defined, whatever the file holds. Some of Qt's decoders
// stop short without an error: Qt's BMP reader leaves the rows after the end of a
// truncated file, and the pixels that an RLE-compressed file never reaches, as they were.
// So a picture is always decoded into memory cleared beforehand, and those pixels stay
// zero: transparent black, opaque black in a picture without alpha, the palette's first
// colour in an indexed one. Decoders that make an image of their own instead (GIF, ICO,
// CUR) fill it themselves.

namespace zev::io {
namespace {

// Qt's decoders allocate their images under Qt's limit: raised once, at start, to fit the
// bound on pictures.
[[maybe_unused]] const bool kQtLimitRaised = [] {
  QImageReader::setAllocationLimit(kQtAllocationLimitMegabytes);
  return true;
}();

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

// One row of any format to RGBA through Qt. A one-row image is always converted on the
// calling thread: Qt splits a conversion over its thread pool by rows, and waits for them
// without end when a thread cannot be started (a task or address-space limit).
void row_through_qt(const QImage& image, int y, std::span<render::Rgba> out) {
  QImage row(image.constScanLine(y), image.width(), 1, image.bytesPerLine(), image.format());
  row.setColorTable(image.colorTable());
  const QImage converted = row.convertToFormat(QImage::Format_RGBA8888);
  if (converted.isNull()) {
    throw std::bad_alloc();
  }
  std::memcpy(out.data(), converted.constScanLine(0), out.size_bytes());
}

// The image's pixels as straight RGBA, converted here on the calling thread, a row at a time.
render::Raster copy_as_rgba(const QImage& image, const std::string& path) {
  if (exceeds_picture_limit(image.size(), 4)) {
    refuse_too_large(path, image.width(), image.height());
  }
  auto raster = render::Raster::for_overwrite(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y) {
    row_through_qt(image, y, raster.row(y));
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

// A reader on the content from its start; the format comes from the content, whatever
// the file name says.
struct Decoder {
  explicit Decoder(QIODevice& content) {
    content.seek(0);
    reader.setDevice(&content);
    reader.setAutoTransform(false);
  }
  QImageReader reader;
};

void read_or_fail(Decoder& decoder, QImage& image, const DecoderWarnings& warnings,
                  const std::string& path) {
  if (!decoder.reader.read(&image) || warnings.data_ended_early()) {
    refuse_picture(path, cause_of(decoder.reader, warnings));
  }
}

// A prepared image bypasses the allocation limit of Qt's decoders, so it is applied here,
// to the format's own pixel size (8 bytes for 16 bits per channel).
QImage cleared_image(QSize size, QImage::Format format, const std::string& path) {
  const int bytes_per_pixel = (QImage::toPixelFormat(format).bitsPerPixel() + 7) / 8;
  if (exceeds_picture_limit(size, std::max(bytes_per_pixel, 4))) {
    refuse_too_large(path, size.width(), size.height());
  }
  QImage image(size, format);
  if (image.isNull()) {
    refuse_picture(path, "not enough memory to decode the picture");
  }
  image.fill(0);
  return image;
}

// Decodes into a cleared image of the size and format that the decoder produces. When
// the header did not tell them, or told them wrong, a first decode finds them and a second
// one, into the cleared image, gives the pixels. A decoder that makes its own image
// whatever it is given is taken at its word the second time.
QImage decode_cleared(QIODevice& content, QSize size, QImage::Format format,
                      const DecoderWarnings& warnings, const std::string& path) {
  for (int attempt = 0;; ++attempt) {
    Decoder decoder(content);
    QImage image = format == QImage::Format_Invalid ? QImage() : cleared_image(size, format, path);
    const uchar* cleared = image.constBits();
    read_or_fail(decoder, image, warnings, path);
    if ((cleared != nullptr && image.constBits() == cleared) || attempt == 1) {
      return image;
    }
    size = image.size();
    format = image.format();
  }
}

// Some formats (BMP) decode to 0xAARRGGBB words. Given an image of that format and size, the
// decoder writes straight into it, so the raster's own memory receives the pixels and
// only the byte order is left to change: no second image, no copy. Empty when the
// decoder chose another format after all.
std::optional<render::Raster> decode_into_raster(Decoder& decoder, QSize size,
                                                 QImage::Format format,
                                                 const DecoderWarnings& warnings,
                                                 const std::string& path) {
  render::Raster raster(size.width(), size.height());
  auto* memory = reinterpret_cast<uchar*>(raster.pixels().data());
  QImage image(memory, size.width(), size.height(), size.width() * 4, format);
  read_or_fail(decoder, image, warnings, path);
  if (image.constBits() != memory) {
    return std::nullopt;
  }
  argb_words_to_rgba(raster, format == QImage::Format_RGB32);
  return raster;
}

render::Picture decode_with_qt(QIODevice& content, const std::string& path) {
  const DecoderWarnings warnings;
  Decoder decoder(content);
  const QSize size = decoder.reader.size();
  const bool header_read = size.isValid() && !size.isEmpty();
  if (header_read && exceeds_picture_limit(size, 4)) {
    refuse_too_large(path, size.width(), size.height());
  }
  // Only a header that gave a size is known to be valid; for a damaged one some decoders
  // leave the format unset.
  const QImage::Format format = header_read ? decoder.reader.imageFormat() : QImage::Format_Invalid;
  if (is_argb_words(format)) {
    if (auto raster = decode_into_raster(decoder, size, format, warnings, path)) {
      const auto opacity =
          format == QImage::Format_RGB32 ? render::Opacity::opaque : render::opacity_of(*raster);
      return render::Picture{std::move(*raster), false, opacity};
    }
  }
  const QImage image = decode_cleared(content, size, format, warnings, path);
  render::Raster pixels = copy_as_rgba(image, path);
  const auto opacity =
      image.hasAlphaChannel() ? render::opacity_of(pixels) : render::Opacity::opaque;
  return render::Picture{std::move(pixels), is_indexed(image.format()), opacity};
}

render::Picture decode(QIODevice& content, const std::string& path) {
  content.seek(0);
  const QByteArray start = content.read(8);
  if (is_png(start)) {
    return decode_png(content, path);
  }
  if (is_jpeg(start)) {
    return decode_jpeg(content, path);
  }
  return decode_with_qt(content, path);
}

}  // namespace

render::Picture decode_picture(QIODevice& content, const std::string& path) {
  try {
    return decode(content, path);
  } catch (const std::bad_alloc&) {
    refuse_picture(path, "not enough memory to decode the picture");
  }
}

render::Picture decode_picture(const QByteArray& bytes, const std::string& path) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return decode_picture(buffer, path);
}

}  // namespace zev::io
