#include "io/picture_store.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

#include "base/error.h"
#include "base/in_quotes.h"
#include "render/scaled_picture.h"

namespace zev::io {
namespace {

std::size_t pixel_bytes(const render::Raster& raster) {
  return raster.pixels().size() * sizeof(render::Rgba);
}

struct CostOf {
  std::size_t operator()(const auto& held) const {
    if constexpr (requires { held.picture; }) {
      return pixel_bytes(held.picture->pixels);
    } else {
      return pixel_bytes(*held.pixels);
    }
  }
};

}  // namespace

std::size_t PictureStore::default_limit() {
  const std::uint64_t quarter = platform::physical_memory() / 4;
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(quarter, kMinLimit, kMaxLimit));
}

PictureStore::Reading PictureStore::read(const std::string& path, DecodeBudget& budget) {
  if (const auto found = files_.find(path); found != files_.end()) {
    const HeldFile& held = std::get<HeldFile>(*found->second);
    if (held.settled && held.identity == platform::file_identity(path)) {
      touch(found->second);
      return Reading{held, held.picture->pixels.empty() ? nullptr : held.picture};
    }
    drop(found->second);
  }
  Reading reading = decode_file(path, budget);
  keep(reading.file, CostOf{}(reading.file));
  return reading;
}

// The identity is taken before the file is read: a change while it is read then shows as
// a changed identity at the next session.
PictureStore::Reading PictureStore::decode_file(const std::string& path, DecodeBudget& budget) {
  Reading reading{{path, platform::file_identity(path), false, nullptr}, nullptr};
  HeldFile& held = reading.file;
  held.settled = held.identity && settled(*held.identity);
  reading.whole = std::make_shared<const render::Picture>(decode_picture_file(path, budget));
  ++decodes_;
  held.picture = reading.whole;
  if (CostOf{}(held) > limit_ / 2) {
    held.picture =
        std::make_shared<const render::Picture>(render::Picture::without_pixels(*reading.whole));
  }
  return reading;
}

// The pixels of a file kept without them, decoded again from the file when it still has
// the identity it had.
render::SharedPicture PictureStore::decode_again(const HeldFile& file, DecodeBudget& budget) {
  if (!file.identity || platform::file_identity(file.path) != file.identity) {
    refuse_picture(file.path, "it changed while it was read");
  }
  ++decodes_;
  return std::make_shared<const render::Picture>(decode_picture_file(file.path, budget));
}

// Whether a file with these times can change again without changing them: not while the
// clock may still be within the tick that gave them (file systems keep times of a coarse
// clock, and some keep seconds only).
bool PictureStore::settled(const platform::FileIdentity& identity) const {
  const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  const std::int64_t newest = std::max(identity.modified, identity.changed);
  return now - newest >= settled_.count();
}

render::SharedRaster PictureStore::kept_scaled(const ScaledKey& key) {
  const auto found = scaled_.find(key);
  if (found == scaled_.end()) {
    return nullptr;
  }
  touch(found->second);
  return std::get<HeldScaled>(*found->second).pixels;
}

void PictureStore::keep_scaled(const ScaledKey& key, const render::SharedRaster& pixels) {
  if (holds(key.picture)) {
    keep(HeldScaled{key, pixels}, pixel_bytes(*pixels));
  }
}

bool PictureStore::holds(const render::Picture* picture) const {
  for (const auto& [path, position] : files_) {
    if (std::get<HeldFile>(*position).picture.get() == picture) {
      return true;
    }
  }
  return false;
}

void PictureStore::keep(Entry entry, std::size_t cost) {
  if (cost > limit_) {
    return;
  }
  entries_.push_front(std::move(entry));
  held_ += cost;
  if (const auto* file = std::get_if<HeldFile>(&entries_.front())) {
    files_.emplace(file->path, entries_.begin());
  } else {
    scaled_.emplace(std::get<HeldScaled>(entries_.front()).key, entries_.begin());
  }
  drop_least_recent_until_within_limit();
}

void PictureStore::touch(Position position) {
  entries_.splice(entries_.begin(), entries_, position);
}

// A file goes with the scaled results made from its picture, which no later session
// could ask for (it will hand out a new picture).
void PictureStore::drop(Position position) {
  held_ -= std::visit(CostOf{}, *position);
  if (const auto* file = std::get_if<HeldFile>(&*position)) {
    const render::Picture* picture = file->picture.get();
    files_.erase(file->path);
    entries_.erase(position);
    drop_scaled_of(picture);
  } else {
    scaled_.erase(std::get<HeldScaled>(*position).key);
    entries_.erase(position);
  }
}

void PictureStore::drop_scaled_of(const render::Picture* picture) {
  constexpr int kLeast = std::numeric_limits<int>::min();
  auto it =
      scaled_.lower_bound(ScaledKey{picture, kLeast, kLeast, render::Scaling{}, kLeast, kLeast});
  while (it != scaled_.end() && it->first.picture == picture) {
    held_ -= CostOf{}(std::get<HeldScaled>(*it->second));
    entries_.erase(it->second);
    it = scaled_.erase(it);
  }
}

void PictureStore::drop_least_recent_until_within_limit() {
  while (held_ > limit_) {
    assert(!entries_.empty());
    drop(std::prev(entries_.end()));
  }
}

bool PictureStore::Session::exists(const std::string& path) const {
  return platform::names_something(path);
}

render::SharedPicture PictureStore::Session::read(const std::string& path) const {
  if (const auto found = read_.find(path); found != read_.end()) {
    return found->second.file.picture;
  }
  Reading reading = store_.read(path, budget_);
  render::SharedPicture picture = reading.file.picture;
  read_.emplace(path, std::move(reading));
  return picture;
}

render::SharedRaster PictureStore::Session::scaled(const render::SharedPicture& picture,
                                                   const render::ScaleRequest& request) const {
  const ScaledKey key = ScaledKey::of(picture.get(), request);
  if (auto kept = store_.kept_scaled(key)) {
    return kept;
  }
  auto pixels = std::make_shared<const render::Raster>(
      render::scale_picture(whole(picture), request, store_.weight_tables_));
  store_.keep_scaled(key, pixels);
  return pixels;
}

// A picture handed out without its pixels gets them decoded again at the first scaled
// result that the store does not hold, and keeps them until the session ends.
const render::Picture& PictureStore::Session::whole(const render::SharedPicture& picture) const {
  if (!picture->pixels.empty()) {
    return *picture;
  }
  for (auto& [path, reading] : read_) {
    if (reading.file.picture == picture) {
      if (reading.whole == nullptr) {
        reading.whole = store_.decode_again(reading.file, budget_);
      }
      return *reading.whole;
    }
  }
  assert(!"a picture without its pixels that this session did not hand out");
  throw std::logic_error("a picture without its pixels that this session did not hand out");
}

}  // namespace zev::io
