#pragma once
// Fisher's exact test on the successes of two groups of runs.
#include <cstdint>

namespace statistics {

// Two-sided p-value of Fisher's exact test on the 2 x 2 table (successes and misses of
// two groups; Fisher 1935): the probability, given the margins, of the tables no more
// likely than the one seen. A table counts as no more likely with a relative tolerance of
// 1e-7, so that tables of equal probability whose figures differ in their last bits (the
// two modes of unequal groups, say) count alike, as R's fisher.test counts them.
double fisher_exact_p(std::uint64_t successes_a, std::uint64_t runs_a, std::uint64_t successes_b,
                      std::uint64_t runs_b);

}  // namespace statistics
