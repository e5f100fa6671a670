#pragma once
// Elementary functions of doubles built from +, -, *, / and the square root alone, which
// IEEE 754 rounds correctly: the same bits on every machine (the tools are built without
// fused multiply-adds), where the C library's log, exp, pow, atan, erfc, lgamma and hypot
// differ in their last bits between x86-64 and arm64. Each is within a few units in the
// last place of the exact value (tests/tools/statistics checks them against MPFR), which
// is all the reader's figures need; what matters is that every machine prints the same.
#include <cstdint>

namespace statistics::portable {

// e^x; +inf above about 709.78, +0 below about -745.13.
double exp(double x);
// The natural logarithm of x > 0 (subnormals included); -inf at 0, NaN below.
double log(double x);
// ln(1 + y) for y > -1, precise for small y too.
double log1p(double y);
// The decimal logarithm, and 10^x.
double log10(double x);
double exp10(double x);
// x^y for x > 0, as e^(y ln x); 1 when y is 0.
double pow(double x, double y);
// The arc tangent, in (-pi/2, pi/2).
double atan(double x);
// The complementary error function, with its small tail kept to relative precision.
double erfc(double x);
// ln(n!), exact sums of logarithms for small n, Stirling's series beyond.
double log_factorial(std::uint64_t n);
// sqrt(a^2 + b^2) for the figures of the intervals (far from overflow).
double hypot(double a, double b);

}  // namespace statistics::portable
