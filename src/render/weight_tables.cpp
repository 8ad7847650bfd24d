/*
 * Looks up a pass's weights by key and computes them only on a miss. Horizontal and vertical
 * requests share one list, ordered by use, with held_ the sum of its entries' bytes. Callers share
 * ownership, so a table in use outlives its eviction.
 */
#include "render/weight_tables.h"

#include <algorithm>
#include <cassert>

namespace zev::render {
namespace {

using namespace lanczos;

std::size_t bytes_of(const PassWeights& weights) {
  return weights.table.first.size() * sizeof(int) +
         weights.table.weights.size() * sizeof(std::int16_t) +
         weights.pairs.size() * sizeof(std::int32_t);
}

}  // namespace

template <typename Make>
std::shared_ptr<const PassWeights> WeightTables::kept_or_made(const Key& key, Make make) {
  const auto found =
      std::find_if(kept_.begin(), kept_.end(), [&](const Kept& kept) { return kept.key == key; });
  if (found != kept_.end()) {
    // Relinks the node without copying it, so `found` stays valid.
    kept_.splice(kept_.begin(), kept_, found);
    return found->table;
  }
  auto made = std::make_shared<const PassWeights>(make());
  const std::size_t bytes = bytes_of(*made);
  // Must precede the eviction loop, which would otherwise empty the list and still call back().
  if (bytes > limit_) {
    return made;
  }
  // With limit 100, entries 60 and 30 (last), a new 50 evicts both: 60 + 50 is still over.
  while (held_ + bytes > limit_) {
    held_ -= kept_.back().bytes;
    kept_.pop_back();
  }
  kept_.push_front(Kept{key, made, bytes});
  held_ += bytes;
  return made;
}

std::shared_ptr<const PassWeights> WeightTables::horizontal(const PassAxis& pass) {
  assert(pass.int16_weights);
  const Key key{true, pass.axis.in,  pass.axis.out,          pass.taps, pass.bits,
                0,    pass.axis.out, horizontal_group_taps()};
  return kept_or_made(key, [&] { return horizontal_weights(int16_table(pass, 0, pass.axis.out)); });
}

std::shared_ptr<const PassWeights> WeightTables::vertical(const PassAxis& pass, int from,
                                                          int count) {
  assert(pass.int16_weights);
  // Different row ranges of one scaling are separate entries, even where they overlap.
  const Key key{false, pass.axis.in, pass.axis.out, pass.taps, pass.bits, from, count, 0};
  return kept_or_made(key, [&] { return vertical_weights(int16_table(pass, from, count)); });
}

}  // namespace zev::render
