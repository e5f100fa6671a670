#pragma once
// Student's t distribution, for the interval of a mean cost.
#include <cstdint>

namespace statistics {

// The two-sided 95 % point of Student's t with nu >= 1 degrees of freedom: the t with
// P(|T| <= t) = 0.95. Exact series below 2000 degrees of freedom (solved by bisection to
// 1e-15 and kept once worked out, safe across threads), the Cornish-Fisher expansion
// above.
double student_t_quantile(std::uint64_t nu);

}  // namespace statistics
