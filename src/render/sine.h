#pragma once
// Sine and cosine that give the same bits on every processor and with every C library.
// The render core needs them where the last bit of a value can change a pixel (the
// Lanczos kernel, the vertices of a star); libm's sin and cos differ between libraries
// and, within glibc, between processors with and without FMA.
//
// Both work in double-double arithmetic (about 106 bits) made of + - * / alone, which
// IEEE 754 rounds exactly, so they need -ffp-contract=off (set for the whole project):
// the argument is reduced by multiples of pi/2 held in three parts, and a Taylor
// polynomial of the reduced argument is summed in double-double, its smallest terms in
// double. The error before the last rounding is below 2^-75 of the result, so the
// result is within 0.5 + 2^-22 units in the last place of the true value, and is the
// correctly rounded value except where that lies within 2^-22 units of a rounding tie.

namespace zev::render {

// The largest |x| that sine and cosine take (far beyond what the render core asks).
inline constexpr double kLargestAngle = 0x1p20;

double sine(double x);
double cosine(double x);

}  // namespace zev::render
