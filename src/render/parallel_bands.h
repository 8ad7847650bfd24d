#pragma once
// Work over a range of rows, split into bands that run on several threads at once. The
// bands are contiguous and each writes only its own rows, so the result depends neither
// on how many threads there are nor on the order they finish in: the same bytes on every
// machine. Work too small to pay for starting a thread runs on the caller's thread.

#include <cstdint>
#include <functional>
#include <limits>

namespace zev::render {

// Calls body(first, count) for contiguous bands that cover [0, rows) exactly once, one
// band per processor at most (and at most `most_bands`), one of them on the calling
// thread. `work_per_row` (in multiply-adds) decides how many bands are worth their
// threads. The first exception a band throws is thrown again here, once every band has
// ended.
void for_each_band(int rows, std::int64_t work_per_row,
                   const std::function<void(int first, int count)>& body,
                   int most_bands = std::numeric_limits<int>::max());

}  // namespace zev::render
