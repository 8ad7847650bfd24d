#pragma once
// The fastest repetition: on a machine shared with other work, the least disturbed.

#include <algorithm>
#include <vector>

namespace zev::bench {

inline double fastest(const std::vector<double>& values) {
  return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

}  // namespace zev::bench
