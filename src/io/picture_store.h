#pragma once
// The picture store: decoded pictures and scaled results kept between renders, so that
// a refresh decodes and scales only what it has not seen before. It never trusts what
// it keeps: every session reads each file that the design uses from disk again (the
// whole file, not its times, which some file systems keep to the second) and reuses a
// decoded picture only when the file's bytes equal the bytes it was decoded from. A
// file that changed, vanished, became a folder or unreadable therefore behaves exactly
// as without a store: it shows with its new content, or fails with the same message.
//
// A session is the picture source of one refresh, one export render or one zev-render
// run. It reads each file once, at its first use, and hands out that picture to every
// later use in the session, so the three renders of a refresh show the same file.
// Measured (bench/store_bench.cpp): reading and comparing a file costs about 0.2 ms per
// megabyte, 1.8 ms for the 9 MB of the largest benchmark design. Read at every use, its
// files would be read 3 to 6 times each per refresh, which alone would take about half
// of a 16 ms frame; read once per session, the whole refresh takes about 3 ms.
//
// A file larger than a threshold (8 MB by default) is not kept as bytes: only their
// digest (io/file_digest.h), and the bytes read for decoding go as soon as the picture is
// decoded. A later session reads such a file a piece at a time and compares digests, so
// the file is never held whole again unless it changed. Hashing costs about 1.4 ms per
// megabyte against 0.1 ms for comparing bytes; files below the threshold (those of the
// largest benchmark design included) keep their bytes and the faster comparison.
//
// Memory: one least-recently-used limit over the kept file bytes, decoded pixels and
// scaled pixels. A picture whose bytes and pixels alone exceed it is decoded for the
// session that reads it and not kept. Scaled results are kept only for pictures that
// are kept, and go with them.
//
// One thread, like the rest of the program: neither class locks anything.

#include <QByteArray>
#include <cstddef>
#include <limits>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "io/file_digest.h"
#include "render/picture_source.h"
#include "render/scaled_picture.h"

namespace zev::io {

class PictureStore {
 public:
  static constexpr std::size_t kDefaultLimit = std::size_t{256} << 20;
  static constexpr qint64 kDefaultDigestAbove = qint64{8} << 20;
  // For a store of one session, which compares nothing later.
  static constexpr qint64 kNeverDigest = std::numeric_limits<qint64>::max();

  class Session;

  // Files larger than `digest_above` bytes are recognised by their digest.
  explicit PictureStore(std::size_t limit_bytes = kDefaultLimit,
                        qint64 digest_above = kDefaultDigestAbove)
      : limit_(limit_bytes), digest_above_(digest_above) {}
  PictureStore(const PictureStore&) = delete;
  PictureStore& operator=(const PictureStore&) = delete;

  // File bytes and pixels kept now; never more than the limit.
  std::size_t held_bytes() const { return held_; }

 private:
  struct ScaledKey {
    const render::Picture* picture;
    int width;
    int height;
    render::Scaling scaling;
    int first_row;
    int row_count;
    auto operator<=>(const ScaledKey&) const = default;
  };
  struct HeldFile {
    std::string path;
    std::variant<QByteArray, FileDigest> content;  // the bytes, or a large file's digest
    render::SharedPicture picture;
  };
  struct HeldScaled {
    ScaledKey key;
    render::SharedRaster pixels;
  };
  using Entry = std::variant<HeldFile, HeldScaled>;
  using Position = std::list<Entry>::iterator;

  render::SharedPicture read(const std::string& path);
  render::SharedRaster scaled(const render::SharedPicture& picture,
                              const render::ScaleRequest& request);

  bool unchanged(const HeldFile& held, std::optional<QByteArray>& bytes) const;
  bool holds(const render::Picture* picture) const;
  void keep(Entry entry, std::size_t cost);
  void touch(Position position);
  void drop(Position position);
  void drop_scaled_of(const render::Picture* picture);
  void drop_least_recent_until_within_limit();

  std::size_t limit_;
  qint64 digest_above_;
  std::size_t held_ = 0;
  std::list<Entry> entries_;  // most recently used first
  std::map<std::string, Position> files_;
  std::map<ScaledKey, Position> scaled_;
};

class PictureStore::Session final : public render::PictureSource {
 public:
  explicit Session(PictureStore& store) : store_(store) {}

  bool exists(const std::string& path) const override;
  render::SharedPicture read(const std::string& path) const override;
  render::SharedRaster scaled(const render::SharedPicture& picture,
                              const render::ScaleRequest& request) const override;

 private:
  PictureStore& store_;
  mutable std::map<std::string, render::SharedPicture> read_;
};

}  // namespace zev::io
