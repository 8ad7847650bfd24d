#pragma once
// The weights of Lanczos-3 resampling for one axis: exact windows, their fixed-point
// form and how many fraction bits a pass can give them. How the weights are used is
// told in resample.cpp; the rules they keep are tested directly.

#include <cstdint>
#include <vector>

namespace zev::render::lanczos {

// Working values of an opaque picture are 8-bit values times 64; weights need more
// fraction bits than that.
constexpr int kOpaqueFractionBits = 6;
// The taps that one step of the horizontal kernel takes at most (eight pixels' int16
// values in two 256-bit vectors): every window is padded to a multiple of it.
constexpr int kStepTaps = 8;

// Bounds that every normalised window keeps, with a margin (the largest seen over all
// sizes up to 600 are 1.29 and 1.58).
constexpr double kMaxWeightTimesFactor = 1.5;  // |weight| * max(1, f)
constexpr double kMaxAbsSum = 2.0;             // sum of |weight| over a window

// int16 weights serve while 2^bits is at least this many times the tap count.
constexpr double kInt16Precision = 128.0;
// int64 weights have as many fraction bits as keep every weight inside int32, at most
// this many (2 * 2^44 * 32767 stays far below 2^63).
constexpr int kInt64Bits = 44;

// sinc(x) * sinc(x / 3) for |x| < 3, else 0.
double lanczos3(double x);

// One axis scaled from `in` to `out` pixels.
struct Axis {
  int in;
  int out;
  double factor() const { return in > out ? static_cast<double>(in) / out : 1.0; }
};

struct ExactWindow {
  int first = 0;
  std::vector<double> weights;  // normalised to sum 1
};

// The exact weights of output pixel i: one sine per tap.
ExactWindow exact_window(Axis axis, int i);

// The source pixels [first, end) inside the kernel's support around output pixel i.
struct TapRange {
  int first;
  int end;
};
TapRange taps_with_weight(Axis axis, int i);

// At least as many source pixels as any window of the axis has, padded to whole steps
// of the kernel and cut to the picture.
int window_taps(Axis axis);

// Whole-number weights with `bits` fraction bits that sum to exactly 1 << bits.
template <typename Weight>
struct FixedWindow {
  int first = 0;
  std::vector<Weight> weights;
};

// The int16 window of output pixel i, from exact_window. The second half of the axis
// mirrors the first.
FixedWindow<std::int16_t> fixed_window(Axis axis, int i, int bits);

// The int64 window of output pixel i over taps_with_weight, from a sampled kernel (within
// about 1e-7 / factor of exact_window), made a piece at a time so that a window of
// millions of taps is never held whole; the second half of the axis mirrors the first.
// Rounding leaves a few units over, which the weight nearest the centre (the largest)
// takes; that is known only once every weight has been made, so a reader adds
// rest().difference times the value under rest().position last: the integer sums come out
// exactly as with the whole window.
class Int64Window {
 public:
  Int64Window(Axis axis, int i, int bits);
  int first() const;
  int size() const { return size_; }
  // The weights of the window's taps [from, from + count) as rounded, into `out`. Every
  // tap once, in any order, before rest().
  void rounded_weights(int from, int count, std::int64_t* out);

  struct Rest {
    int position;             // the tap nearest the centre, in this window's order
    std::int64_t difference;  // what it takes on top of its rounded weight
  };
  Rest rest() const;

 private:
  Axis axis_;
  int twin_;                  // the first-half output pixel whose window this is or mirrors
  bool mirrored_;             // twin_ != i
  double denominator_ = 0.0;  // of the twin's distances (reach_of)
  int twin_first_ = 0;
  int size_ = 0;
  double scale_ = 0.0;          // 2^bits over the sum of the kernel's values
  int centre_ = 0;              // the twin's source pixel nearest its centre
  std::int64_t left_over_ = 0;  // 2^bits less the weights given so far
  int given_ = 0;
};

// The fraction bits of int64 weights for windows of `taps` taps: the largest weight, with
// up to taps / 2 of rounding difference, fits int32.
int int64_bits(Axis axis, int taps);

// How one pass reads its axis: int16 weights over `taps` pixels with `bits` fraction
// bits, or (when `int16_weights` is false) int64 weights with int64_bits, one window at a
// time.
struct PassAxis {
  Axis axis;
  int taps;
  bool int16_weights;
  int bits;
};

PassAxis pass_axis(Axis axis, std::int64_t max_input);

// The int16 weights of the output pixels [from, from + count) of an axis. Each has
// `taps` weights over the source pixels [first, first + taps), inside the picture.
struct AxisTable {
  int taps = 0;
  int bits = 0;
  std::vector<int> first;
  std::vector<std::int16_t> weights;  // `taps` per output pixel
};

AxisTable int16_table(const PassAxis& pass, int from, int count);

}  // namespace zev::render::lanczos
