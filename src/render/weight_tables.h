#pragma once
// Prepared weight tables of the Lanczos passes, kept for the sizes met before: making one
// costs a sine per tap, for a small picture about as much as the pass that uses it, and a
// refresh scales to the same sizes again and again. Whoever scales pictures owns one for
// as long as the sizes repeat: the picture store for every refresh, a benchmark for its
// runs. A table is laid out for the processor's vector target, and kept under it.
//
// Bounded by bytes, the least recently used table going first; a table larger than the
// whole bound is handed out without being kept. One thread: nothing is locked.

#include <cstddef>
#include <list>
#include <memory>

#include "render/resample_simd.h"

namespace zev::render {

class WeightTables {
 public:
  static constexpr std::size_t kDefaultLimit = std::size_t{4} << 20;

  explicit WeightTables(std::size_t limit_bytes = kDefaultLimit) : limit_(limit_bytes) {}
  WeightTables(const WeightTables&) = delete;
  WeightTables& operator=(const WeightTables&) = delete;

  // The table of every output pixel of a horizontal pass with int16 weights.
  std::shared_ptr<const lanczos::PassWeights> horizontal(const lanczos::PassAxis& pass);
  // The table of the output rows [from, from + count) of a vertical pass with int16
  // weights.
  std::shared_ptr<const lanczos::PassWeights> vertical(const lanczos::PassAxis& pass, int from,
                                                       int count);

  // Bytes of the tables kept now; never more than the limit.
  std::size_t held_bytes() const { return held_; }

 private:
  struct Key {
    bool horizontal;
    int in, out, taps, bits;  // the pass
    int from, count;          // its output pixels
    int group_taps;           // the layout of a horizontal table's weight pairs
    bool operator==(const Key&) const = default;
  };
  struct Kept {
    Key key;
    std::shared_ptr<const lanczos::PassWeights> table;
    std::size_t bytes;
  };

  template <typename Make>
  std::shared_ptr<const lanczos::PassWeights> kept_or_made(const Key& key, Make make);

  std::size_t limit_;
  std::size_t held_ = 0;
  std::list<Kept> kept_;  // most recently used first; a few dozen at most
};

}  // namespace zev::render
