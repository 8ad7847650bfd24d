#pragma once
// Test doubles for the render core: an in-memory picture source and generators of
// small pictures, so render tests need no files and no decoder.

#include <map>
#include <memory>
#include <set>
#include <string>

#include "base/error.h"
#include "render/picture_source.h"
#include "render/raster.h"
#include "support/pixel_checks.h"

namespace zev::test {

// Paths map to generated pictures; "broken" paths exist but fail to decode. Every
// read is counted, so tests can check that a stage reads no file.
class FakePictures : public render::PictureSource {
 public:
  void add(const std::string& path, render::Raster pixels, bool indexed = false) {
    const render::Opacity opacity = render::opacity_of(pixels);
    pictures_[path] = render::Picture{std::move(pixels), indexed, opacity};
  }
  void add_broken(const std::string& path) { broken_.insert(path); }
  void remove(const std::string& path) {
    pictures_.erase(path);
    broken_.erase(path);
  }
  int reads() const { return reads_; }

  bool exists(const std::string& path) const override {
    return pictures_.count(path) > 0 || broken_.count(path) > 0;
  }
  render::SharedPicture read(const std::string& path) const override {
    ++reads_;
    const auto found = pictures_.find(path);
    if (found == pictures_.end()) {
      throw Error("cannot read picture \"" + path + "\": not a picture");
    }
    return std::make_shared<const render::Picture>(found->second);
  }

 private:
  std::map<std::string, render::Picture> pictures_;
  std::set<std::string> broken_;
  mutable int reads_ = 0;
};

inline render::Raster uniform(int width, int height, render::Rgba colour) {
  return render::Raster(width, height, colour);
}

// Left half one colour, right half another.
inline render::Raster split(int width, int height, render::Rgba left, render::Rgba right) {
  render::Raster out(width, height, left);
  for (int y = 0; y < height; ++y) {
    for (int x = width / 2; x < width; ++x) {
      out.at(x, y) = right;
    }
  }
  return out;
}

}  // namespace zev::test
