#include "io/picture_decode.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QtGlobal>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "base/error.h"
#include "base/in_quotes.h"
#include "io/jpeg_decode.h"
#include "io/picture_limits.h"
#include "io/png_decode.h"
#include "io/regular_file.h"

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
  bool data_ended_early() const { return said("premature end"); }
  // Qt refused an image over its allocation limit, or could not allocate it.
  bool over_allocation_limit() const { return said("exceeds the current allocation limit"); }
  bool out_of_memory() const { return said("out of memory"); }

 private:
  static bool said(const char* text) {
    return QString::fromStdString(kept()).contains(text, Qt::CaseInsensitive);
  }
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

// One row of any format to RGBA through Qt. Qt splits a large conversion over its thread
// pool, into at most one piece per row, and waits for the pieces without end when a
// thread cannot be started (a task or address-space limit); a one-row image is one piece,
// converted on the calling thread.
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
render::Raster copy_as_rgba(const QImage& image) {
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

std::uint32_t little_endian(const QByteArray& bytes, int at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  }
  return value;
}

std::uint32_t big_endian(const QByteArray& bytes, int at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  }
  return value;
}

// The size that a picture in an ICO or CUR file says it has, from the first bytes of its
// data: a PNG's header, or a BMP's (whose height counts the mask too).
std::optional<std::pair<qint64, qint64>> embedded_size(const QByteArray& start) {
  if (start.size() >= 24 && is_png(start) && start.mid(12, 4) == "IHDR") {
    return std::pair<qint64, qint64>{big_endian(start, 16), big_endian(start, 20)};
  }
  if (start.size() >= 12 && little_endian(start, 0, 4) == 40) {
    const auto width = static_cast<std::int32_t>(little_endian(start, 4, 4));
    const auto height = static_cast<std::int32_t>(little_endian(start, 8, 4));
    return std::pair<qint64, qint64>{std::abs(qint64{width}), std::abs(qint64{height}) / 2};
  }
  return std::nullopt;
}

// Refuses a picture that says it is larger than the bound or than what is left.
void check_declared_size(qint64 width, qint64 height, const std::string& path,
                         const DecodeBudget& budget) {
  if (width > kMaxPicturePixels || height > kMaxPicturePixels ||
      width * height > kMaxPicturePixels) {
    refuse_too_large(path, width, height);
  }
  if (width * height * 4 > budget.left()) {
    budget.refuse(path);
  }
}

// Sizes that Qt's readers allocate without telling them first, checked before they read;
// the largest is returned. Qt's GIF reader reports the size of a frame, but allocates the
// whole logical screen, which the file's first bytes give. Its ICO reader reports the
// directory's sizes, at most 256 x 256, but decodes whatever PNG or BMP an entry holds, so
// each entry's own header is checked.
QSize check_declared_sizes(QIODevice& content, const std::string& path,
                           const DecodeBudget& budget) {
  content.seek(0);
  const QByteArray header = content.read(10);
  if (header.size() == 10 && (header.startsWith("GIF87a") || header.startsWith("GIF89a"))) {
    const QSize screen(static_cast<int>(little_endian(header, 6, 2)),
                       static_cast<int>(little_endian(header, 8, 2)));
    check_declared_size(screen.width(), screen.height(), path, budget);
    return screen;
  }
  if (header.size() < 6 || little_endian(header, 0, 2) != 0 ||
      (little_endian(header, 2, 2) != 1 && little_endian(header, 2, 2) != 2)) {
    return {};
  }
  const int count = static_cast<int>(little_endian(header, 4, 2));
  content.seek(6);
  const QByteArray entries = content.read(16 * qint64{count});
  QSize largest;
  for (int i = 0; i < entries.size() / 16; ++i) {
    if (!content.seek(little_endian(entries, 16 * i + 12, 4))) {
      continue;
    }
    if (const auto size = embedded_size(content.read(24))) {
      check_declared_size(size->first, size->second, path, budget);
      const QSize entry(static_cast<int>(size->first), static_cast<int>(size->second));
      if (largest.isEmpty() ||
          qint64{entry.width()} * entry.height() > qint64{largest.width()} * largest.height()) {
        largest = entry;
      }
    }
  }
  return largest;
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

qint64 rgba_bytes(QSize size) {
  return qint64{size.width()} * size.height() * 4;
}

// While it lives, Qt's decoders allocate no image larger than what is left of the budget.
class QtLimitWithin {
 public:
  explicit QtLimitWithin(qint64 bytes) : previous_(QImageReader::allocationLimit()) {
    const auto megabytes = static_cast<int>(std::clamp<qint64>(bytes >> 20, 1, 1 << 30));
    lowered_ = previous_ == 0 || megabytes < previous_;
    if (lowered_) {
      QImageReader::setAllocationLimit(megabytes);
    }
  }
  ~QtLimitWithin() { QImageReader::setAllocationLimit(previous_); }
  QtLimitWithin(const QtLimitWithin&) = delete;
  QtLimitWithin& operator=(const QtLimitWithin&) = delete;
  bool lowered() const { return lowered_; }

 private:
  int previous_;
  bool lowered_ = false;
};

// One picture through Qt's readers.
class QtDecode {
 public:
  QtDecode(QIODevice& content, const std::string& path, DecodeBudget& budget)
      : content_(content), path_(path), budget_(budget) {}

  render::Picture run();

 private:
  void read_or_fail(Decoder& decoder, QImage& image, const QtLimitWithin& limit);
  QImage cleared_image(QSize size, QImage::Format format);
  QImage decode_cleared(QSize size, QImage::Format format);
  std::optional<render::Raster> decode_into_raster(Decoder& decoder, QSize size,
                                                   QImage::Format format);

  QIODevice& content_;
  const std::string& path_;
  DecodeBudget& budget_;
  const DecoderWarnings warnings_;
  QSize allocated_;  // the largest image that the reader allocates, when known
};

void QtDecode::read_or_fail(Decoder& decoder, QImage& image, const QtLimitWithin& limit) {
  if (decoder.reader.read(&image) && !warnings_.data_ended_early()) {
    return;
  }
  if (warnings_.over_allocation_limit()) {
    if (limit.lowered()) {
      budget_.refuse(path_);
    }
    refuse_picture(path_, "the picture is too large");
  }
  // Qt's readers fail alike for damaged data and an image that could not be allocated:
  // an image of the size they allocate, tried now, tells which it was.
  const QSize size = allocated_.isEmpty() ? decoder.reader.size() : allocated_;
  if (warnings_.out_of_memory() ||
      (!size.isEmpty() && QImage(size, QImage::Format_ARGB32).isNull())) {
    refuse_picture(path_, "not enough memory to decode the picture");
  }
  refuse_picture(path_, cause_of(decoder.reader, warnings_));
}

// A prepared image bypasses the allocation limit of Qt's decoders, so it is applied here,
// to the format's own pixel size (8 bytes for 16 bits per channel).
QImage QtDecode::cleared_image(QSize size, QImage::Format format) {
  const int bytes_per_pixel = (QImage::toPixelFormat(format).bitsPerPixel() + 7) / 8;
  if (exceeds_picture_limit(size, std::max(bytes_per_pixel, 4))) {
    refuse_too_large(path_, size.width(), size.height());
  }
  if (qint64{size.width()} * size.height() * bytes_per_pixel > budget_.left()) {
    budget_.refuse(path_);
  }
  QImage image(size, format);
  if (image.isNull()) {
    refuse_picture(path_, "not enough memory to decode the picture");
  }
  image.fill(0);
  return image;
}

// Decodes into a cleared image of the size and format that the decoder produces. When
// the header did not tell them, or told them wrong, a first decode finds them and a second
// one, into the cleared image, gives the pixels. A decoder that makes its own image
// whatever it is given is taken at its word the second time.
QImage QtDecode::decode_cleared(QSize size, QImage::Format format) {
  for (int attempt = 0;; ++attempt) {
    Decoder decoder(content_);
    QImage image = format == QImage::Format_Invalid ? QImage() : cleared_image(size, format);
    const uchar* cleared = image.constBits();
    // While Qt decodes, the cleared image is held; Qt may make one of its own beside it.
    const DecodeBudget::Share held(budget_, image.sizeInBytes(), path_);
    const QtLimitWithin limit(budget_.left());
    read_or_fail(decoder, image, limit);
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
std::optional<render::Raster> QtDecode::decode_into_raster(Decoder& decoder, QSize size,
                                                           QImage::Format format) {
  render::Raster raster(size.width(), size.height());
  auto* memory = reinterpret_cast<uchar*>(raster.pixels().data());
  QImage image(memory, size.width(), size.height(), size.width() * 4, format);
  const QtLimitWithin limit(budget_.left());
  read_or_fail(decoder, image, limit);
  if (image.constBits() != memory) {
    return std::nullopt;
  }
  argb_words_to_rgba(raster, format == QImage::Format_RGB32);
  return raster;
}

render::Picture QtDecode::run() {
  allocated_ = check_declared_sizes(content_, path_, budget_);
  Decoder decoder(content_);
  const QSize size = decoder.reader.size();
  const bool header_read = size.isValid() && !size.isEmpty();
  if (header_read && exceeds_picture_limit(size, 4)) {
    refuse_too_large(path_, size.width(), size.height());
  }
  // Only a header that gave a size is known to be valid; for a damaged one some decoders
  // leave the format unset.
  const QImage::Format format = header_read ? decoder.reader.imageFormat() : QImage::Format_Invalid;
  if (is_argb_words(format)) {
    DecodeBudget::Share pixels(budget_, rgba_bytes(size), path_);
    if (auto raster = decode_into_raster(decoder, size, format)) {
      pixels.keep();
      const auto opacity =
          format == QImage::Format_RGB32 ? render::Opacity::opaque : render::opacity_of(*raster);
      return render::Picture{std::move(*raster), false, opacity};
    }
  }
  const QImage image = decode_cleared(size, format);
  if (exceeds_picture_limit(image.size(), 4)) {
    refuse_too_large(path_, image.width(), image.height());
  }
  const DecodeBudget::Share decoded(budget_, image.sizeInBytes(), path_);
  DecodeBudget::Share converted(budget_, rgba_bytes(image.size()), path_);
  render::Raster pixels = copy_as_rgba(image);
  converted.keep();
  const auto opacity =
      image.hasAlphaChannel() ? render::opacity_of(pixels) : render::Opacity::opaque;
  return render::Picture{std::move(pixels), is_indexed(image.format()), opacity};
}

render::Picture decode(QIODevice& content, const std::string& path, DecodeBudget& budget) {
  content.seek(0);
  const QByteArray start = content.read(8);
  if (is_png(start)) {
    return decode_png(content, path, budget);
  }
  if (is_jpeg(start)) {
    return decode_jpeg(content, path, budget);
  }
  return QtDecode(content, path, budget).run();
}

std::string megabytes(qint64 bytes) {
  return std::to_string((bytes + (qint64{1} << 20) - 1) >> 20) + " MB";
}

}  // namespace

void DecodeBudget::take(qint64 bytes, const std::string& path) {
  if (bytes > left_) {
    refuse(path);
  }
  left_ -= bytes;
}

void DecodeBudget::refuse(const std::string& path) const {
  refuse_picture(path, "the picture is too large for the memory left to decode it (" +
                           megabytes(std::max<qint64>(left_, 0)) + " of the " + megabytes(total_) +
                           " that the pictures of one refresh may take)");
}

void refuse_picture(const std::string& path, const std::string& cause) {
  throw Error("cannot read picture " + in_quotes(path) + ": " + cause);
}

void refuse_too_large(const std::string& path, qint64 width, qint64 height) {
  refuse_picture(path, "the picture is too large (" + std::to_string(width) + " x " +
                           std::to_string(height) + " pixels)");
}

render::Picture decode_picture(QIODevice& content, const std::string& path, DecodeBudget& budget) {
  try {
    return decode(content, path, budget);
  } catch (const std::bad_alloc&) {
    refuse_picture(path, "not enough memory to decode the picture");
  }
}

render::Picture decode_picture(const QByteArray& bytes, const std::string& path) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  DecodeBudget budget;
  return decode_picture(buffer, path, budget);
}

render::Picture decode_picture_file(const std::string& path, DecodeBudget& budget) {
  QFile file;
  open_regular_file(file, path, allocation_limit_bytes(), "picture");
  render::Picture picture = decode_picture(file, path, budget);
  if (file.error() != QFileDevice::NoError) {
    refuse_picture(path, "the file cannot be read (" + file.errorString().toStdString() + ")");
  }
  return picture;
}

}  // namespace zev::io
