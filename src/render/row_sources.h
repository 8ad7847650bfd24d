#pragma once
// Where the passes of resampling (resample.cpp) read their rows: working values in
// memory, a picture's bytes, or premultiplied rows made as a pass asks for them. A pass
// reads rows through row(y), and a horizontal pass with int64 weights pieces of them
// through pixels(y, from, count).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "render/raster.h"
#include "render/resample_simd.h"

namespace zev::render::lanczos {

// Working values in memory, filled by their writer: no zero-filling first.
class Values {
 public:
  explicit Values(std::size_t count)
      : data_(std::make_unique_for_overwrite<std::int16_t[]>(count)), size_(count) {}
  std::int16_t* data() { return data_.get(); }
  const std::int16_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<std::int16_t[]> data_;
  std::size_t size_;
};

// Rows held in memory: a picture's 8-bit values or working values.
template <typename T>
struct Rows {
  const T* base;
  std::size_t stride;  // values per row
  int first = 0;       // the row that `base` holds
  const T* row(int y) const { return base + static_cast<std::size_t>(y - first) * stride; }
  // Every row stays valid.
  static int held() { return std::numeric_limits<int>::max(); }
  const T* pixels(int y, int from, int /*count*/) const {
    return row(y) + static_cast<std::size_t>(from) * kChannels;
  }
};

inline Rows<std::uint8_t> bytes_of(const Raster& src) {
  return {reinterpret_cast<const std::uint8_t*>(src.pixels().data()),
          static_cast<std::size_t>(src.width()) * kChannels};
}

// Premultiplied rows made as a pass asks for them, the last `capacity` of them kept: a
// pass that holds the rows of one window at a time needs its tap count. A capacity that
// is a power of two finds a row's slot without a division, which matters where a pass
// asks for each row many times.
class PremultipliedRows {
 public:
  PremultipliedRows(const Raster& src, int capacity)
      : src_(src),
        stride_(static_cast<std::size_t>(src.width()) * kChannels),
        held_(static_cast<std::size_t>(capacity), -1),
        mask_(std::has_single_bit(held_.size()) ? held_.size() - 1 : 0),
        piece_(0) {}

  // How many rows stay valid at once.
  int held() const { return static_cast<int>(held_.size()); }

  const std::int16_t* row(int y) {
    const auto index = static_cast<std::size_t>(y);
    const std::size_t slot = mask_ != 0 ? index & mask_ : index % held_.size();
    if (!rows_) {
      rows_.emplace(stride_ * held_.size());
    }
    std::int16_t* place = rows_->data() + slot * stride_;
    if (held_[slot] != y) {
      premultiply(src_.row(y).data(), place, static_cast<std::size_t>(src_.width()));
      held_[slot] = y;
    }
    return place;
  }

  // Pixels [from, from + count) of row y, premultiplied apart from the rows held and
  // valid until the next call: a horizontal pass with int64 weights never needs a whole
  // long row.
  const std::int16_t* pixels(int y, int from, int count) {
    const auto size = static_cast<std::size_t>(count) * kChannels;
    if (piece_.size() < size) {
      piece_ = Values(size);
    }
    premultiply(src_.row(y).data() + from, piece_.data(), static_cast<std::size_t>(count));
    return piece_.data();
  }

 private:
  const Raster& src_;
  std::size_t stride_;
  std::vector<int> held_;
  std::size_t mask_;            // held_.size() - 1 where that is a power of two, else 0
  std::optional<Values> rows_;  // made when a pass first asks for a whole row
  Values piece_;
};

}  // namespace zev::render::lanczos
