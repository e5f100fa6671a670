#pragma once
// A share of runs: the success rate k / n and how well k runs of n pin it down.
#include <cstdint>

#include "statistics/interval.hpp"

namespace statistics {

// The 97.5 % point of the standard normal: the intervals the reader prints are at 95 %.
inline constexpr double kZ95 = 1.959963984540054;

// The two-sided point of the standard normal at `level` (0 < level < 1): the z with
// P(|Z| <= z) = level; kZ95 exactly at 0.95.
double normal_point(double level);

// The Wilson score interval of k successes in n runs (n > 0) at a two-sided `level`
// (Wilson 1927, "Probable inference, the law of succession, and statistical inference",
// JASA 22:209). Exactly 0 below when k is 0 and exactly 1 above when k is n.
interval wilson_interval(std::uint64_t k, std::uint64_t n, double level = 0.95);

// The one-sided exact lower bound on the rate at `level` (Clopper and Pearson 1934,
// "The use of confidence or fiducial limits illustrated in the case of the binomial",
// Biometrika 26:404): the rate at which k or more successes in n runs (k <= n) have chance
// 1 - level, so that it lies above the true rate in at most 1 - level of samples,
// whatever that rate. 0 when k is 0.
double exact_lower_bound(std::uint64_t k, std::uint64_t n, double level);

// The lower end of the rate that an upper bound on a cost per success takes: the lesser of
// the Wilson interval's at `level` and the exact one-sided bound at `level`. Wilson's alone
// lies above a small true rate too often when the successes are few (Brown, Cai and
// DasGupta 2001, "Interval estimation for a binomial proportion", Statistical Science
// 16:101): at 5 runs, 2 successes put it at 0.118, above a rate of 0.10 in 8 % of samples;
// the lesser of the two does so in at most 1 - level of samples at every rate.
double lower_rate_bound(std::uint64_t k, std::uint64_t n, double level = 0.95);

// When k runs (k > 0) are all alike, the largest share of all runs that may differ from
// them at one-sided (1 + level) / 2: 1 - ((1 - level) / 2)^(1/k), the Clopper-Pearson
// bound for 0 unlike runs of k (1 - 0.025^(1/k) at 95 %).
double unlike_share(std::uint64_t k, double level = 0.95);

}  // namespace statistics
