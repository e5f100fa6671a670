#pragma once
// The routes of working_ln and working_exp, for the tests that check them apart.
#include <optional>

#include "numeric/working.hpp"

namespace lnexp_detail {

// The first route, in 64-bit integer products, and the second, in 128-bit fixed point,
// each with a bound on its error: the correctly rounded result, or nothing when the bound
// leaves the rounding undecided (or the argument lies outside the route's range).
std::optional<WORKING> ln_first(WORKING x);    // any x
std::optional<WORKING> exp_first(WORKING x);   // any x
std::optional<WORKING> ln_second(WORKING x);   // x finite and above 0
std::optional<WORKING> exp_second(WORKING x);  // x finite

// The first route's result before its rounding: +-a * 2^-scale, within 2^bound_bits
// units of a of the exact value. Nothing outside the route's range.
struct approximation {
    bool negative;
    soft_uint128 a;
    int scale;
    int bound_bits;
};
std::optional<approximation> ln_first_approximation(WORKING x);   // any x
std::optional<approximation> exp_first_approximation(WORKING x);  // any x

// Correctly rounded through the multiple-precision library: every argument, slowly.
WORKING ln_by_mpfr(WORKING x);   // x finite and above 0
WORKING exp_by_mpfr(WORKING x);  // x finite, the result finite and above 0

// The nearest working value to 10^n, for n in -4998..4998 (before the working range is
// applied: far out it is rounded to +inf or to 0 as any result).
WORKING power_of_ten_by_mpfr(int n);

}  // namespace lnexp_detail
