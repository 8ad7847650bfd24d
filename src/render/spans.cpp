#include "render/spans.h"

#include <algorithm>

namespace zev::render {

void normalise(SpanRow& row) {
  const auto by_start = [](const Span& a, const Span& b) { return a.x1 < b.x1; };
  if (!std::is_sorted(row.begin(), row.end(), by_start)) {
    std::sort(row.begin(), row.end(), by_start);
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

void append_covered(Span span, const SpanRow& row, SpanRow& out) {
  for (const Span& cover : row) {
    const int x1 = std::max(span.x1, cover.x1);
    const int x2 = std::min(span.x2, cover.x2);
    if (x1 <= x2) {
      out.push_back({x1, x2});
    }
  }
}

}  // namespace zev::render
