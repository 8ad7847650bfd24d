// The core's own sine and cosine: within 0.5 + 2^-20 units in the last place of a
// double-double reference on a dense sample of the angles that the core uses, exact
// where the true value is known, and odd and even as the functions are (mirrored
// Lanczos taps and star vertices rely on that).

#include "render/sine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace zev::render {
namespace {

// A second double-double arithmetic, written apart from the one under test: the
// reference sums the Taylor series of the unreduced argument.
struct Wide {
  double hi;
  double lo;
};

Wide exact_sum(double a, double b) {
  const double s = a + b;
  const double v = s - a;
  return {s, (a - (s - v)) + (b - v)};
}

Wide exact_product(double a, double b) {
  constexpr double kSplitter = 0x1p27 + 1.0;
  const double p = a * b;
  const double ta = kSplitter * a;
  const double tb = kSplitter * b;
  const double ah = ta - (ta - a);
  const double bh = tb - (tb - b);
  const double al = a - ah;
  const double bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

Wide normalised(double hi, double lo) {
  const double s = hi + lo;
  return {s, lo - (s - hi)};
}

Wide plus(Wide a, Wide b) {
  const Wide s = exact_sum(a.hi, b.hi);
  return normalised(s.hi, s.lo + a.lo + b.lo);
}

Wide times(Wide a, Wide b) {
  const Wide p = exact_product(a.hi, b.hi);
  return normalised(p.hi, p.lo + a.hi * b.lo + a.lo * b.hi);
}

Wide divided(Wide a, double d) {
  const double q = a.hi / d;
  const Wide back = exact_product(q, d);
  return normalised(q, ((a.hi - back.hi) - back.lo + a.lo) / d);
}

// sum over n >= start of (-1)^n x^(2n + start) / (2n + start)!, start 1 for the sine
// and 0 for the cosine, until the terms drop below 2^-120.
Wide taylor(double x, int start) {
  Wide term{start == 1 ? x : 1.0, 0.0};
  Wide sum = term;
  const Wide minus_square = times({-x, 0.0}, {x, 0.0});
  for (int n = start; std::fabs(term.hi) > 0x1p-120; n += 2) {
    term = divided(divided(times(term, minus_square), n + 1), n + 2);
    sum = plus(sum, term);
  }
  return sum;
}

// |value - reference| in units in the last place of the reference.
double error_in_ulps(double value, Wide reference) {
  int exponent = 0;
  std::frexp(reference.hi, &exponent);
  const double ulp = std::ldexp(1.0, exponent - 53);
  return std::fabs((value - reference.hi) - reference.lo) / ulp;
}

// The reference loses bits near zeros of the function, where the series cancels: those
// angles are left to the exact values below.
constexpr double kSmallestChecked = 0x1p-6;
constexpr double kBound = 0.5 + 0x1p-20;

TEST(Sine, WithinItsBoundOfTheReferenceOnADenseSample) {
  // Lanczos taps take (0, pi); star vertices take [-pi / 2, 3 pi / 2).
  const double from = -std::numbers::pi / 2;
  const double to = 3 * std::numbers::pi / 2;
  constexpr int kSamples = 60000;
  double worst_sine = 0.0;
  double worst_cosine = 0.0;
  for (int i = 0; i <= kSamples; ++i) {
    // An irrational step, so that the sample hits arbitrary last bits.
    const double x = from + (to - from) * std::fmod(i * std::numbers::sqrt2, kSamples) / kSamples;
    const Wide sine_reference = taylor(x, 1);
    const Wide cosine_reference = taylor(x, 0);
    if (std::fabs(sine_reference.hi) >= kSmallestChecked) {
      worst_sine = std::max(worst_sine, error_in_ulps(sine(x), sine_reference));
      ASSERT_LE(error_in_ulps(sine(x), sine_reference), kBound) << std::hexfloat << "sine " << x;
    }
    if (std::fabs(cosine_reference.hi) >= kSmallestChecked) {
      worst_cosine = std::max(worst_cosine, error_in_ulps(cosine(x), cosine_reference));
      ASSERT_LE(error_in_ulps(cosine(x), cosine_reference), kBound)
          << std::hexfloat << "cosine " << x;
    }
  }
  // Correctly rounded on a sample this size means some result lies near half a unit.
  EXPECT_GT(worst_sine, 0.49);
  EXPECT_GT(worst_cosine, 0.49);
}

TEST(Sine, ExactWhereTheTrueValueIsKnown) {
  // The double nearest pi is pi - 1.2246467991473532e-16 (to 17 digits), so its sine
  // is that difference correctly rounded; likewise for pi / 2 and its cosine.
  constexpr double kPiRest = 1.2246467991473532e-16;
  constexpr double kHalfPiRest = 6.123233995736766e-17;
  struct Case {
    double value;
    double expected;
  };
  const Case cases[] = {
      {sine(0.0), 0.0},
      {cosine(0.0), 1.0},
      {sine(std::numbers::pi / 2), 1.0},
      {cosine(std::numbers::pi / 2), kHalfPiRest},
      {cosine(-std::numbers::pi / 2), kHalfPiRest},
      {sine(std::numbers::pi), kPiRest},
      {cosine(std::numbers::pi), -1.0},
      {sine(3 * std::numbers::pi / 2), -1.0},
      {sine(0x1p-30), 0x1p-30},  // sin x = x - x^3 / 6 rounds to x here
      {sine(-0x1.5p-40), -0x1.5p-40},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value, c.expected) << std::hexfloat << c.value;
  }
}

TEST(Sine, SineIsOddAndCosineEven) {
  for (int i = 0; i < 20000; ++i) {
    const double x = i * 0.000731 * std::numbers::e;
    ASSERT_EQ(sine(-x), -sine(x)) << std::hexfloat << x;
    ASSERT_EQ(cosine(-x), cosine(x)) << std::hexfloat << x;
    ASSERT_LE(std::fabs(sine(x)), 1.0) << std::hexfloat << x;
  }
}

}  // namespace
}  // namespace zev::render
