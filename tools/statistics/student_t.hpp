#pragma once
// Student's t distribution, for the interval of a mean cost.
#include <cstdint>

namespace statistics {

// The two-sided point of Student's t with nu >= 1 degrees of freedom at `level`
// (0 < level < 1): the t with P(|T| <= t) = level. Exact series below 2000 degrees of
// freedom (solved by bisection to 1e-15; at 95 % kept once worked out, safe across
// threads), the Cornish-Fisher expansion about the normal point above.
double student_t_quantile(std::uint64_t nu, double level = 0.95);

}  // namespace statistics
