#pragma once
// A share of runs: the success rate k / n and how well k runs of n pin it down.
#include <cstdint>

#include "statistics/interval.hpp"

namespace statistics {

// The 97.5 % point of the standard normal: every interval of the reader is at 95 %.
inline constexpr double kZ95 = 1.959963984540054;

// The Wilson score interval of k successes in n runs (n > 0) at 95 % (Wilson 1927,
// "Probable inference, the law of succession, and statistical inference", JASA 22:209).
// Exactly 0 below when k is 0 and exactly 1 above when k is n.
interval wilson_interval(std::uint64_t k, std::uint64_t n);

// When k runs (k > 0) are all alike, the largest share of all runs that may differ from
// them at 97.5 % one-sided: 1 - 0.025^(1/k), the Clopper-Pearson bound (Clopper and
// Pearson 1934, Biometrika 26:404) for 0 unlike runs of k.
double unlike_share(std::uint64_t k);

}  // namespace statistics
