#pragma once
// Row spans: the runs of pixels that a figure covers in one row. The figure rasteriser
// describes every figure row by row as spans, and the drawing surface paints them.

#include <vector>

namespace zev::render {

// The pixels x1 to x2 of one row, both included.
struct Span {
  int x1;
  int x2;
  friend bool operator==(const Span&, const Span&) = default;
};

// The spans of one row. After normalise() they are sorted, disjoint and not touching.
using SpanRow = std::vector<Span>;

// Sorts the spans and merges those that overlap or touch.
void normalise(SpanRow& row);

// Appends to `out` the parts of `span` that no span of the normalised `row` covers.
void append_uncovered(Span span, const SpanRow& row, SpanRow& out);

}  // namespace zev::render
