#include "render/sine.h"

#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>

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

// sin(x + quarter_turns * pi / 2).
double turned_sine(double x, int quarter_turns) {
  assert(quarter_turns == 0 || quarter_turns == 1);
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
