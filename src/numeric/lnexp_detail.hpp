#pragma once
// The two routes of working_ln and working_exp, for the tests that check them apart.
#include <optional>

#include "numeric/working.hpp"

namespace lnexp_detail {

// The fast route in 128-bit fixed point, with a bound on its error: the correctly rounded
// result, or nothing when the bound leaves the rounding undecided (or the argument lies
// outside the route's range).
std::optional<WORKING> ln_fast(WORKING x);   // x finite and above 0
std::optional<WORKING> exp_fast(WORKING x);  // x finite

// Correctly rounded through the multiple-precision library: every argument, slowly.
WORKING ln_by_mpfr(WORKING x);   // x finite and above 0
WORKING exp_by_mpfr(WORKING x);  // x finite, the result finite and above 0

// The nearest working value to 10^n, for n in -4998..4998 (before the working range is
// applied: far out it is rounded to +inf or to 0 as any result).
WORKING power_of_ten_by_mpfr(int n);

}  // namespace lnexp_detail
