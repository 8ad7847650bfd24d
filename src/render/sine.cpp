#include "render/sine.h"

#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <optional>

namespace zev::render {
namespace {

// hi + lo, with |lo| at most half a unit in the last place of hi.
struct DoubleDouble {
  double hi;
  double lo;
};

// a + b exactly, for |a| >= |b| (or a == 0).
DoubleDouble fast_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// a + b exactly.
DoubleDouble two_sum(double a, double b) {
  const double s = a + b;
  const double b_part = s - a;
  return {s, (a - (s - b_part)) + (b - b_part)};
}

// a split into two halves of 26 bits each, so that products of halves are exact.
DoubleDouble split(double a) {
  const double scaled = 134217729.0 * a;  // 2^27 + 1
  const double hi = scaled - (scaled - a);
  return {hi, a - hi};
}

// a * b exactly (Dekker's product, without a fused multiply-add).
DoubleDouble two_product(double a, double b) {
  const double p = a * b;
  const DoubleDouble as = split(a);
  const DoubleDouble bs = split(b);
  const double error = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
  return {p, error};
}

DoubleDouble add(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble s = two_sum(a.hi, b.hi);
  const DoubleDouble t = two_sum(a.lo, b.lo);
  DoubleDouble sum = fast_two_sum(s.hi, s.lo + t.hi);
  return fast_two_sum(sum.hi, sum.lo + t.lo);
}

DoubleDouble multiply(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble p = two_product(a.hi, b.hi);
  return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

DoubleDouble negate(DoubleDouble a) {
  return {-a.hi, -a.lo};
}

// pi / 2 in three parts, each the nearest double to what the ones before leave over.
constexpr double kHalfPi1 = 0x1.921fb54442d18p+0;
constexpr double kHalfPi2 = 0x1.1a62633145c07p-54;
constexpr double kHalfPi3 = -0x1.f1976b7ed8fbcp-110;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;

// The Taylor coefficients (-1)^k / (2k + 1)! of sin(r) / r and (-1)^k / (2k)! of
// cos(r), as polynomials in z = r^2 for |r| <= pi / 4 (a little more: the quadrant is
// found in double). The first terms are double-double; the rest, below 2^-26 of the
// sum, are summed in double. The first term left out is below 2^-90 of the sum.
constexpr std::array<DoubleDouble, 5> kSineHead{{
    {0x1p+0, 0.0},
    {-0x1.5555555555555p-3, -0x1.5555555555555p-57},
    {0x1.1111111111111p-7, 0x1.1111111111111p-63},
    {-0x1.a01a01a01a01ap-13, -0x1.a01a01a01a01ap-73},
    {0x1.71de3a556c734p-19, -0x1.c154f8ddc6c00p-73},
}};
constexpr std::array<double, 8> kSineTail{
    -0x1.ae64567f544e4p-26, 0x1.6124613a86d09p-33, -0x1.ae7f3e733b81fp-41, 0x1.952c77030ad4ap-49,
    -0x1.2f49b46814157p-57, 0x1.71b8ef6dcf572p-66, -0x1.761b41316381ap-75, 0x1.3f3ccdd165fa9p-84};
constexpr std::array<DoubleDouble, 6> kCosineHead{{
    {0x1p+0, 0.0},
    {-0x1p-1, 0.0},
    {0x1.5555555555555p-5, 0x1.5555555555555p-59},
    {-0x1.6c16c16c16c17p-10, 0x1.f49f49f49f49fp-65},
    {0x1.a01a01a01a01ap-16, 0x1.a01a01a01a01ap-76},
    {-0x1.27e4fb7789f5cp-22, -0x1.cbbc05b4fa99ap-76},
}};
constexpr std::array<double, 8> kCosineTail{
    0x1.1eed8eff8d898p-29, -0x1.93974a8c07c9dp-37, 0x1.ae7f3e733b81fp-45, -0x1.6827863b97d97p-53,
    0x1.e542ba4020225p-62, -0x1.0ce396db7f853p-70, 0x1.f2cf01972f578p-80, -0x1.88e85fc6a4e5ap-89};

// head[0] + head[1] z + ... + tail[0] z^head.size() + ..., by Horner's rule.
template <std::size_t Head, std::size_t Tail>
DoubleDouble polynomial(const std::array<DoubleDouble, Head>& head,
                        const std::array<double, Tail>& tail, DoubleDouble z) {
  double small = tail[Tail - 1];
  for (std::size_t k = Tail - 1; k-- > 0;) {
    small = small * z.hi + tail[k];
  }
  DoubleDouble sum{small, 0.0};
  for (std::size_t k = Head; k-- > 0;) {
    sum = add(multiply(sum, z), head[k]);
  }
  return sum;
}

// x = quadrant * pi / 2 + r, with |r| at most a little over pi / 4.
struct Reduced {
  std::int64_t quadrant;
  DoubleDouble r;
};

Reduced reduce(double x) {
  assert(std::fabs(x) <= kLargestAngle);
  const double k = std::floor(x * kTwoOverPi + 0.5);
  // k has at most 21 bits, so k times each part is exact as a double-double.
  DoubleDouble r = add({x, 0.0}, negate(two_product(k, kHalfPi1)));
  r = add(r, negate(two_product(k, kHalfPi2)));
  r = add(r, negate(two_product(k, kHalfPi3)));
  return {static_cast<std::int64_t>(k), r};
}

// sin(quadrant * pi / 2 + r) in double-double.
DoubleDouble sine_in_quadrant(std::int64_t quadrant, DoubleDouble r) {
  const DoubleDouble z = multiply(r, r);
  const DoubleDouble value = (quadrant & 1) == 0 ? multiply(r, polynomial(kSineHead, kSineTail, z))
                                                 : polynomial(kCosineHead, kCosineTail, z);
  return (quadrant & 2) == 0 ? value : negate(value);
}

// The quick way: r = a + h with a = j / 64 from a table, so that sin(r) and cos(r) are
// the table's values turned by the small angle h, whose own sine and cosine need only a
// few terms in double. The result is within kQuickError of its value before the last
// rounding; when that interval rounds one way only, the result is the correctly rounded
// value, which is what the double-double way gives there too. Otherwise (a few per cent
// of angles, and zero) the double-double way decides.
constexpr int kSteps = 64;
constexpr int kTableSize = 52;           // j up to pi / 4 * 64 and a little more
constexpr double kQuickError = 0x1p-59;  // of the result; the sum below is within 2^-62

struct SineCosine {
  DoubleDouble sine;
  DoubleDouble cosine;
};

const std::array<SineCosine, kTableSize>& turn_table() {
  static const std::array<SineCosine, kTableSize> table = [] {
    std::array<SineCosine, kTableSize> made{};
    for (int j = 0; j < kTableSize; ++j) {
      const Reduced a = reduce(static_cast<double>(j) / kSteps);
      made[j] = {sine_in_quadrant(a.quadrant, a.r), sine_in_quadrant(a.quadrant + 1, a.r)};
    }
    return made;
  }();
  return table;
}

// sin(quadrant * pi / 2 + r) when the quick way can tell its rounding.
std::optional<double> quick_sine(std::int64_t quadrant, DoubleDouble r) {
  const bool negative = r.hi < 0;
  const DoubleDouble u = negative ? negate(r) : r;  // sin is odd, cos even
  const int j = static_cast<int>(u.hi * kSteps + 0.5);
  if (j >= kTableSize) {
    return std::nullopt;
  }
  const SineCosine& turn = turn_table()[j];
  // h = u - a: the first part is exact (the two are within a factor of two, or a is 0).
  const double h = u.hi - static_cast<double>(j) / kSteps;
  const double h_low = u.lo;
  const double z = h * h;
  // sin(h) - h and cos(h) - 1 for |h| <= 1/128, the low part of h included to first order.
  const double sine_rest =
      h * z *
      (-0x1.5555555555555p-3 +
       z * (0x1.1111111111111p-7 + z * (-0x1.a01a01a01a01ap-13 + z * 0x1.71de3a556c734p-19)));
  const double cosine_rest =
      z * (-0.5 +
           z * (0x1.5555555555555p-5 + z * (-0x1.6c16c16c16c17p-10 + z * 0x1.a01a01a01a01ap-16))) -
      h * h_low;
  const bool cosine = (quadrant & 1) != 0;
  // sin(a + h) = S + C h + S (cos h - 1) + C (sin h - h)
  // cos(a + h) = C - S h + C (cos h - 1) - S (sin h - h)
  const DoubleDouble base = cosine ? turn.cosine : turn.sine;
  const DoubleDouble slope = cosine ? negate(turn.sine) : turn.cosine;
  const DoubleDouble step = two_product(slope.hi, h);
  const DoubleDouble main = two_sum(base.hi, step.hi);
  const double small = main.lo + step.lo + base.lo + slope.lo * h + base.hi * cosine_rest +
                       slope.hi * (h_low + sine_rest);
  const DoubleDouble value = fast_two_sum(main.hi, small);
  const double error = kQuickError * std::fabs(value.hi);
  if (value.hi == 0 || value.hi + (value.lo + error) != value.hi ||
      value.hi + (value.lo - error) != value.hi) {
    return std::nullopt;
  }
  const bool flip = ((quadrant & 2) != 0) != (negative && !cosine);
  return flip ? -value.hi : value.hi;
}

// pi / 2 in three parts for the quick way, the first two of 33 bits, so that k times
// each is exact for |k| < 2^20.
constexpr double kQuickHalfPi1 = 0x1.921fb544p+0;
constexpr double kQuickHalfPi2 = 0x1.0b4611a6p-34;
constexpr double kQuickHalfPi3 = 0x1.3198a2e037073p-69;

// The reduction of the quick way, within 2^-79 of r; for |r| < 2^-20 (angles next to a
// multiple of pi / 2, such as a star's vertices on the axes) that is too coarse, and the
// double-double reduction serves.
Reduced quick_reduce(double x) {
  const double k = std::floor(x * kTwoOverPi + 0.5);
  const double first = x - k * kQuickHalfPi1;  // exact: the two are within a factor of two
  const DoubleDouble second = two_sum(first, -(k * kQuickHalfPi2));
  if (std::fabs(second.hi) < 0x1p-20) {
    return reduce(x);
  }
  return Reduced{static_cast<std::int64_t>(k),
                 fast_two_sum(second.hi, second.lo - k * kQuickHalfPi3)};
}

// sin(x + quarter_turns * pi / 2).
double turned_sine(double x, int quarter_turns) {
  assert(std::fabs(x) <= kLargestAngle && (quarter_turns == 0 || quarter_turns == 1));
  if (x == 0.0) {  // every star has a vertex there; +0 also for -0, as the series gives
    return quarter_turns == 0 ? 0.0 : 1.0;
  }
  const Reduced quick = quick_reduce(x);
  if (const std::optional<double> value = quick_sine(quick.quadrant + quarter_turns, quick.r)) {
    return *value;
  }
  const Reduced reduced = reduce(x);
  return sine_in_quadrant(reduced.quadrant + quarter_turns, reduced.r).hi;
}

}  // namespace

double sine(double x) {
  return turned_sine(x, 0);
}

double cosine(double x) {
  return turned_sine(x, 1);
}

}  // namespace zev::render
