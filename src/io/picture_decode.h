#pragma once
// Pictures decoded into straight RGBA, whatever the file name says: PNG through libpng
// (png_decode.h), JPEG through libjpeg-turbo (jpeg_decode.h), every other format (BMP,
// GIF, ICO, CUR, PNM, XBM and what else Qt's image plugins read) through Qt's readers.
// Every failure is a zev::Error naming the file and the cause.
//
// The pictures that one refresh decodes share one memory budget (DecodeBudget): their
// pixels, and what the decoders hold while they work, stay within it together. A picture
// beyond what is left is refused, named, before its pixels are made.

#include <QByteArray>
#include <QIODevice>
#include <QtGlobal>
#include <string>

#include "render/picture_source.h"

namespace zev::io {

class DecodeBudget {
 public:
  static constexpr qint64 kRefreshBytes = qint64{1} << 30;

  explicit DecodeBudget(qint64 bytes = kRefreshBytes) : total_(bytes), left_(bytes) {}

  qint64 left() const { return left_; }

  // Takes `bytes` for the picture at `path`, refusing the picture when they are not left.
  void take(qint64 bytes, const std::string& path);
  void give_back(qint64 bytes) { left_ += bytes; }
  // Refuses the picture at `path` as needing more than is left.
  [[noreturn]] void refuse(const std::string& path) const;

  // Bytes taken while it lives, given back at its end unless kept.
  class Share {
   public:
    Share(DecodeBudget& budget, qint64 bytes, const std::string& path)
        : budget_(budget), bytes_(bytes) {
      budget.take(bytes, path);
    }
    ~Share() { budget_.give_back(bytes_); }
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;
    void keep() { bytes_ = 0; }

   private:
    DecodeBudget& budget_;
    qint64 bytes_;
  };

 private:
  qint64 total_;
  qint64 left_;
};

// Decodes the content of an open random-access device, read from its start; `path` only
// names the file in messages. The picture's pixels stay taken from `budget`.
render::Picture decode_picture(QIODevice& content, const std::string& path, DecodeBudget& budget);
// The same from bytes in memory, with a budget of its own.
render::Picture decode_picture(const QByteArray& bytes, const std::string& path);

// The picture file at `path`, decoded as it is read. Refused at once (naming the path):
// anything that is not a regular file (a folder, a FIFO, a device, a socket), a file that
// cannot be opened or read, and a file larger than the limit on decoded pictures.
render::Picture decode_picture_file(const std::string& path, DecodeBudget& budget);

// The one way a picture is refused: zev::Error("cannot read picture PATH: CAUSE"), the path
// quoted with escapes.
[[noreturn]] void refuse_picture(const std::string& path, const std::string& cause);

// Refuses a picture of `width` x `height` pixels as over the bound on pictures.
[[noreturn]] void refuse_too_large(const std::string& path, qint64 width, qint64 height);

}  // namespace zev::io
