#include "render/spans.h"

#include <algorithm>

namespace zev::render {

void normalise(SpanRow& row) {
  // Rows hold a handful of spans, mostly in order already: insertion sort.
  for (std::size_t i = 1; i < row.size(); ++i) {
    const Span span = row[i];
    std::size_t j = i;
    for (; j > 0 && row[j - 1].x1 > span.x1; --j) {
      row[j] = row[j - 1];
    }
    row[j] = span;
  }
  std::size_t kept = 0;
  for (const Span& span : row) {
    if (kept > 0 && span.x1 <= row[kept - 1].x2 + 1) {
      row[kept - 1].x2 = std::max(row[kept - 1].x2, span.x2);
    } else {
      row[kept++] = span;
    }
  }
  row.resize(kept);
}

void append_uncovered(Span span, const SpanRow& row, SpanRow& out) {
  int next = span.x1;  // first pixel of `span` not yet accounted for
  for (const Span& cover : row) {
    if (cover.x2 < next) {
      continue;
    }
    if (cover.x1 > span.x2) {
      break;
    }
    if (cover.x1 > next) {
      out.push_back({next, cover.x1 - 1});
    }
    next = cover.x2 + 1;
    if (next > span.x2) {
      return;
    }
  }
  out.push_back({next, span.x2});
}

}  // namespace zev::render
