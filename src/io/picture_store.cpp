#include "io/picture_store.h"

#include <QFileInfo>
#include <cassert>
#include <limits>
#include <memory>
#include <utility>

#include "io/picture_file.h"
#include "io/picture_reader.h"
#include "render/scaled_picture.h"

namespace zev::io {
namespace {

constexpr std::size_t kDigestCost = sizeof(FileDigest) + 32;

std::size_t pixel_bytes(const render::Raster& raster) {
  return raster.pixels().size() * sizeof(render::Rgba);
}

struct CostOf {
  std::size_t operator()(const auto& held) const {
    if constexpr (requires { held.content; }) {
      const auto* bytes = std::get_if<QByteArray>(&held.content);
      return (bytes != nullptr ? static_cast<std::size_t>(bytes->size()) : kDigestCost) +
             pixel_bytes(held.picture->pixels);
    } else {
      return pixel_bytes(*held.pixels);
    }
  }
};

}  // namespace

render::SharedPicture PictureStore::read(const std::string& path) {
  if (const auto found = files_.find(path); found != files_.end()) {
    if (unchanged(std::get<HeldFile>(*found->second))) {
      touch(found->second);
      return std::get<HeldFile>(*found->second).picture;
    }
    drop(found->second);
  }
  HeldFile held = decode_file(path);
  auto picture = held.picture;
  const std::size_t cost = CostOf{}(held);
  keep(std::move(held), cost);
  return picture;
}

// A large file is decoded as it is read; the bytes of another are read whole. A large
// file's bytes read whole (it grew since) go as soon as the picture is decoded.
PictureStore::HeldFile PictureStore::decode_file(const std::string& path) const {
  const bool compared_later = sessions_ == Sessions::many;
  HeldFile held{path, {}, nullptr};
  if (QFileInfo(QString::fromStdString(path)).size() > large_file_) {
    FileDigest digest;
    held.picture = std::make_shared<const render::Picture>(
        decode_picture_file(path, compared_later ? &digest : nullptr));
    if (compared_later) {
      held.content = std::move(digest);
    }
    return held;
  }
  QByteArray bytes = read_picture_file(path);
  held.picture = std::make_shared<const render::Picture>(decode_picture(bytes, path));
  if (compared_later && bytes.size() <= large_file_) {
    held.content = std::move(bytes);
  } else if (compared_later) {
    held.content = digest_of(bytes);
  }
  return held;
}

// Whether the file at the held path still has the held content. Kept bytes are compared
// a piece at a time as the file is read, so an unchanged file is never copied whole; a
// changed one is read again to be decoded.
bool PictureStore::unchanged(const HeldFile& held) const {
  if (const auto* digest = std::get_if<FileDigest>(&held.content)) {
    return digest_picture_file(held.path) == *digest;
  }
  if (const auto* kept = std::get_if<QByteArray>(&held.content)) {
    return picture_file_holds(held.path, *kept);
  }
  return false;
}

render::SharedRaster PictureStore::scaled(const render::SharedPicture& picture,
                                          const render::ScaleRequest& request) {
  const ScaledKey key{picture.get(),   request.width,      request.height,
                      request.scaling, request.rows.first, request.rows.count};
  if (const auto found = scaled_.find(key); found != scaled_.end()) {
    touch(found->second);
    return std::get<HeldScaled>(*found->second).pixels;
  }
  auto pixels = std::make_shared<const render::Raster>(render::scale_picture(*picture, request));
  if (holds(picture.get())) {
    keep(HeldScaled{key, pixels}, pixel_bytes(*pixels));
  }
  return pixels;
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
  return PictureReader().exists(path);
}

render::SharedPicture PictureStore::Session::read(const std::string& path) const {
  if (const auto found = read_.find(path); found != read_.end()) {
    return found->second;
  }
  render::SharedPicture picture = store_.read(path);
  read_.emplace(path, picture);
  return picture;
}

render::SharedRaster PictureStore::Session::scaled(const render::SharedPicture& picture,
                                                   const render::ScaleRequest& request) const {
  return store_.scaled(picture, request);
}

}  // namespace zev::io
