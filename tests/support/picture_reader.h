#pragma once
// A picture source that keeps nothing: every read decodes the file again, with a budget of
// its own. The program reads through io::PictureStore; tests and benchmarks use this one
// as the plain reference that the store must equal.

#include <memory>
#include <string>

#include "io/picture_decode.h"
#include "platform/platform.h"
#include "render/picture_source.h"

namespace zev::io {

class PictureReader final : public render::PictureSource {
 public:
  bool exists(const std::string& path) const override { return platform::names_something(path); }
  render::SharedPicture read(const std::string& path) const override {
    DecodeBudget budget;
    return std::make_shared<const render::Picture>(decode_picture_file(path, budget));
  }
};

}  // namespace zev::io
