#pragma once
// The log-rank test of two groups of runs by their costs, the misses censored at theirs
// (Mantel 1966; Peto and Peto 1972): the test R's survival::survdiff makes with rho = 0.
#include <cstdint>
#include <map>

namespace statistics {

// The runs of a group by cost: the successes (events) and the misses (censored), each
// cost with its number of runs.
struct costed_runs {
    std::map<double, std::uint64_t> events, censored;
};

struct logrank_result {
    double chi_square, p;  // one degree of freedom
};

// NaN figures when there is no variance (no event at any cost where both are at risk).
// A run censored at a cost is at risk at that cost and leaves after it.
logrank_result logrank_test(const costed_runs& a, const costed_runs& b);

}  // namespace statistics
