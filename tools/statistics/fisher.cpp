#include "statistics/fisher.hpp"

#include <algorithm>
#include <cmath>

#include "statistics/portable_math.hpp"

namespace statistics {

namespace {

// ln (n choose k), 0 <= k <= n.
double log_choose(std::uint64_t n, std::uint64_t k) {
    return portable::log_factorial(n) - portable::log_factorial(k) - portable::log_factorial(n - k);
}

}  // namespace

double fisher_exact_p(std::uint64_t successes_a, std::uint64_t runs_a, std::uint64_t successes_b,
                      std::uint64_t runs_b) {
    const double na = static_cast<double>(runs_a), nb = static_cast<double>(runs_b);
    const double m = static_cast<double>(successes_a + successes_b);
    const std::uint64_t total_successes = successes_a + successes_b;
    const std::uint64_t lo = total_successes > runs_b ? total_successes - runs_b : 0;
    const std::uint64_t hi = std::min(runs_a, total_successes);
    auto log_p = [&](std::uint64_t x) { return log_choose(runs_a, x) + log_choose(runs_b, total_successes - x); };
    const double observed = log_p(successes_a);
    // The likeliest table is at the mode, floor((m + 1)(na + 1) / (na + nb + 2)), within the support.
    const auto mode = static_cast<std::uint64_t>(std::floor((m + 1) * (na + 1) / (na + nb + 2)));
    const double top = std::max(log_p(std::clamp(mode, lo, hi)), observed);
    // Relative to the likeliest table, so that nothing underflows before the division.
    const double seen = portable::exp(observed - top) * (1.0 + 1e-7);
    double all = 0.0, as_extreme = 0.0;
    for (std::uint64_t x = lo; x <= hi; ++x) {
        const double d = portable::exp(log_p(x) - top);
        all += d;
        if (d <= seen) as_extreme += d;
    }
    return std::min(1.0, as_extreme / all);
}

}  // namespace statistics
