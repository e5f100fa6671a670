#include "statistics/ert.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "statistics/portable_math.hpp"
#include "statistics/proportion.hpp"
#include "statistics/sum.hpp"
#include "statistics/student_t.hpp"

namespace statistics {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The mean cost of the k successes at `level`, between `least` and `most`, the range a cost
// can take: Student's t interval, kept within that range. When the successes are all
// alike (or one), the t interval has no width, and the bound on the share of runs unlike
// them takes its place: those can lie anywhere in the range.
interval success_mean_interval(const figure_counts& successes, std::uint64_t k, double mean,
                               double least, double most, double level) {
    if (successes.size() == 1) {
        const double unlike = unlike_share(k, level);
        return {mean - unlike * (mean - least), mean + unlike * (most - mean)};
    }
    compensated_sum squares;
    for (const auto& [value, count] : successes) {
        const double d = value - mean;
        squares.add(d * d * static_cast<double>(count));
    }
    const double sd = std::sqrt(squares.value() / static_cast<double>(k - 1));
    const double half = student_t_quantile(k - 1, level) * sd / std::sqrt(static_cast<double>(k));
    return {std::max(least, mean - half), std::min(most, mean + half)};
}

}  // namespace

interval ert_interval(const run_counts& runs, double limit, double level) {
    std::uint64_t k = 0, misses = 0;
    compensated_sum success_sum, miss_sum;
    for (const auto& [value, count] : runs.successes) {
        k += count;
        success_sum.add(value * static_cast<double>(count));
    }
    for (const auto& [value, count] : runs.misses) {
        misses += count;
        miss_sum.add(value * static_cast<double>(count));
    }
    const std::uint64_t n = k + misses;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (n == 0) return {nan, nan};
    // The range of a run's cost: from the first generation to the limit (or what the runs show).
    double most = std::isfinite(limit) ? limit : 0.0;
    if (!runs.misses.empty()) most = std::max(most, runs.misses.rbegin()->first);
    if (!runs.successes.empty()) most = std::max(most, runs.successes.rbegin()->first);
    const double least = runs.successes.empty() ? 1.0 : std::min(1.0, runs.successes.begin()->first);
    const double miss_cost = misses > 0 ? miss_sum.value() / static_cast<double>(misses) : most;
    const interval rate = wilson_interval(k, n, level);
    const auto odds = [](double p) { return (1.0 - p) / p; };
    if (k == 0) return {least + miss_cost * odds(rate.high), kInfinity};

    const double mean = success_sum.value() / static_cast<double>(k);
    const double per_success = miss_sum.value() / static_cast<double>(k);
    const interval m = success_mean_interval(runs.successes, k, mean, least, most, level);
    const double low_odds = miss_cost * odds(rate.high);
    const double high_odds = miss_cost * odds(lower_rate_bound(k, n, level));
    const double ert = mean + per_success;
    return {std::max(least, ert - portable::hypot(mean - m.low, per_success - low_odds)),
            ert + portable::hypot(m.high - mean, high_odds - per_success)};
}

}  // namespace statistics
