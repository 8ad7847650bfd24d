#pragma once
// The picture store: decoded pictures and scaled results kept between renders, so that
// a refresh decodes and scales only what it has not seen before. A refresh never reads
// a kept file to know that it is unchanged: it compares the file's identity (device,
// file number, size, modification and status-change times, platform/platform.h) with the
// one it had when it was decoded, which costs the same for every file size. Any write,
// rename, replacement or restore from a backup changes the identity, so a file that
// changed, vanished, became a folder or unreadable behaves exactly as without a store: it
// shows with its new content, or fails with the same message. A file whose times are too
// recent to tell a later change within the same clock tick is not trusted: it is decoded
// again until they have settled.
//
// A session is the picture source of one refresh, one export render or one zev-render
// run. It reads each file once, at its first use, and hands out that picture to every
// later use in the session, so the three renders of a refresh show the same file. The
// pictures that a session decodes share one memory budget (io::DecodeBudget).
//
// Memory: one least-recently-used limit over the decoded and scaled pixels, a share of
// the machine's memory (default_limit()). A picture too large to keep whole, whose pixels
// take more than half the limit, is kept without them (render::Picture::without_pixels),
// with its identity and its scaled results; a session that needs a scaled result not kept
// decodes the picture again, once, and holds its pixels until the session ends. Scaled
// results are kept only for pictures that are kept, and go with them. The weight tables
// that scaling makes are kept apart, under their own few megabytes
// (render/weight_tables.h): a changed picture scaled to a size met before reuses them.
//
// Goals, measured by bench/store_bench.cpp: the file checks of a refresh take the same
// time for every file size, and a slider step with a large background costs no decode.
//
// One thread, like the rest of the program: neither class locks anything.

#include <chrono>
#include <cstddef>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "io/picture_decode.h"
#include "platform/platform.h"
#include "render/picture_source.h"
#include "render/weight_tables.h"
#include "render/scaled_picture.h"

namespace zev::io {

class PictureStore {
 public:
  // A quarter of the machine's memory, at least 256 MB (what a small machine spares) and
  // at most 2 GB. The pictures that one design decodes take at most the decode budget
  // (1 GB), so 2 GB keeps them whole, and those of the design before, on any machine
  // with 8 GB or more.
  static std::size_t default_limit();
  static constexpr std::size_t kMinLimit = std::size_t{256} << 20;
  static constexpr std::size_t kMaxLimit = std::size_t{2} << 30;
  // How old a file's times must be for its identity to tell every later change: a write
  // after that gets other times even on the coarsest file systems in use (FAT keeps
  // modification times to 2 s; Linux stamps times from a clock that ticks every few ms).
  static constexpr std::chrono::nanoseconds kDefaultSettled = std::chrono::seconds(2);

  class Session;

  explicit PictureStore(std::size_t limit_bytes = default_limit(),
                        std::chrono::nanoseconds settled = kDefaultSettled)
      : limit_(limit_bytes), settled_(settled) {}
  PictureStore(const PictureStore&) = delete;
  PictureStore& operator=(const PictureStore&) = delete;

  // Pixels kept now; never more than the limit.
  std::size_t held_bytes() const { return held_; }
  // How many pictures the store has decoded since it was made.
  int decodes() const { return decodes_; }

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
    std::optional<platform::FileIdentity> identity;  // as it was before it was decoded
    bool settled = false;           // its times were old enough to tell every later change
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

  Reading read(const std::string& path, DecodeBudget& budget);
  Reading decode_file(const std::string& path, DecodeBudget& budget);
  render::SharedPicture decode_again(const HeldFile& file, DecodeBudget& budget);
  render::SharedRaster kept_scaled(const ScaledKey& key);
  void keep_scaled(const ScaledKey& key, const render::SharedRaster& pixels);

  bool settled(const platform::FileIdentity& identity) const;
  bool holds(const render::Picture* picture) const;
  void keep(Entry entry, std::size_t cost);
  void touch(Position position);
  void drop(Position position);
  void drop_scaled_of(const render::Picture* picture);
  void drop_least_recent_until_within_limit();

  std::size_t limit_;
  std::chrono::nanoseconds settled_;
  std::size_t held_ = 0;
  int decodes_ = 0;
  std::list<Entry> entries_;  // most recently used first
  std::map<std::string, Position> files_;
  std::map<ScaledKey, Position> scaled_;
  render::WeightTables weight_tables_;
};

class PictureStore::Session final : public render::PictureSource {
 public:
  explicit Session(PictureStore& store, qint64 budget_bytes = DecodeBudget::kRefreshBytes)
      : store_(store), budget_(budget_bytes) {}

  bool exists(const std::string& path) const override;
  render::SharedPicture read(const std::string& path) const override;
  render::SharedRaster scaled(const render::SharedPicture& picture,
                              const render::ScaleRequest& request) const override;

 private:
  const render::Picture& whole(const render::SharedPicture& picture) const;

  PictureStore& store_;
  mutable DecodeBudget budget_;
  mutable std::map<std::string, Reading> read_;
};

}  // namespace zev::io
