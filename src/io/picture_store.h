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
// Measured (bench/store_bench.cpp): reading a file and comparing it with the kept bytes a
// piece at a time costs about 0.16 ms per megabyte, 1.4 ms for the 9 MB of the largest
// benchmark design. Read at every use, its files would be read 3 to 6 times each per
// refresh; read once per session, the whole refresh takes about 2 ms.
//
// Large files (above 64 MB by default) are never held whole: a large picture file is
// decoded as it is read, a piece at a time (io/file_stream.h), and only the digest of its
// bytes is kept (io/file_digest.h). A later session reads it a piece at a time again and
// compares digests. That costs about 1.5 ms per megabyte, ten times the byte comparison
// (BM_LargeFileUnchanged: 37 against 3.7 ms for 24 MB), so every file up to 64 MB, the
// most that a picture's bytes may take beside its pixels, keeps its bytes and the faster
// comparison. A store of one session (zev-render's) compares nothing later: it keeps no
// bytes and hashes nothing.
//
// Memory: one least-recently-used limit over the kept file bytes, decoded pixels and
// scaled pixels. A picture too large to keep whole, whose bytes and pixels take more than
// half the limit (a 48-megapixel photo under the default limit), is kept without its
// pixels (render::Picture::without_pixels): the store keeps its file's bytes or digest,
// checked at every session as for any file, and its scaled results. A session that needs
// a scaled result not kept decodes the picture again, once, and holds its pixels until
// the session ends. Scaled results are kept only for pictures that are kept, and go with
// them. The weight tables that scaling makes are kept apart, under their own few
// megabytes (render/weight_tables.h): a changed picture scaled to a size met before
// reuses them.
//
// One thread, like the rest of the program: neither class locks anything.

#include <QByteArray>
#include <cstddef>
#include <list>
#include <map>
#include <string>
#include <variant>

#include "io/file_digest.h"
#include "render/picture_source.h"
#include "render/weight_tables.h"
#include "render/scaled_picture.h"

namespace zev::io {

class PictureStore {
 public:
  static constexpr std::size_t kDefaultLimit = std::size_t{256} << 20;
  static constexpr qint64 kDefaultLargeFile = qint64{64} << 20;

  class Session;
  enum class Sessions { many, one };

  // Files larger than `large_file` bytes are decoded as they are read and recognised by
  // their digest.
  explicit PictureStore(std::size_t limit_bytes = kDefaultLimit,
                        qint64 large_file = kDefaultLargeFile, Sessions sessions = Sessions::many)
      : limit_(limit_bytes), large_file_(large_file), sessions_(sessions) {}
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
    static ScaledKey of(const render::Picture* picture, const render::ScaleRequest& request) {
      return {picture,         request.width,      request.height,
              request.scaling, request.rows.first, request.rows.count};
    }
  };
  struct HeldFile {
    std::string path;
    // The bytes, a large file's digest, or nothing in a store of one session.
    std::variant<std::monostate, QByteArray, FileDigest> content;
    render::SharedPicture picture;  // whole, or without its pixels when too large to keep whole
  };
  // A file as a session has it: what the session hands out, and the picture's pixels
  // once decoded in the session (from the start when it decoded the file).
  struct Reading {
    HeldFile file;
    render::SharedPicture whole;
  };
  struct HeldScaled {
    ScaledKey key;
    render::SharedRaster pixels;
  };
  using Entry = std::variant<HeldFile, HeldScaled>;
  using Position = std::list<Entry>::iterator;

  Reading read(const std::string& path);
  Reading decode_file(const std::string& path) const;
  render::SharedPicture decode_again(const HeldFile& file) const;
  render::SharedRaster kept_scaled(const ScaledKey& key);
  void keep_scaled(const ScaledKey& key, const render::SharedRaster& pixels);

  bool unchanged(const HeldFile& held) const;
  bool holds(const render::Picture* picture) const;
  void keep(Entry entry, std::size_t cost);
  void touch(Position position);
  void drop(Position position);
  void drop_scaled_of(const render::Picture* picture);
  void drop_least_recent_until_within_limit();

  std::size_t limit_;
  qint64 large_file_;
  Sessions sessions_;
  std::size_t held_ = 0;
  std::list<Entry> entries_;  // most recently used first
  std::map<std::string, Position> files_;
  std::map<ScaledKey, Position> scaled_;
  render::WeightTables weight_tables_;
};

class PictureStore::Session final : public render::PictureSource {
 public:
  explicit Session(PictureStore& store) : store_(store) {}

  bool exists(const std::string& path) const override;
  render::SharedPicture read(const std::string& path) const override;
  render::SharedRaster scaled(const render::SharedPicture& picture,
                              const render::ScaleRequest& request) const override;

 private:
  const render::Picture& whole(const render::SharedPicture& picture) const;

  PictureStore& store_;
  mutable std::map<std::string, Reading> read_;
};

}  // namespace zev::io
