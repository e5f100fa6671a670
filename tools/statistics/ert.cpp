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

// What the interval needs of the runs: the counts, the sums of the successes' and the
// misses' figures, the successes' squared deviations from their mean, whether they are
// all one figure, their least, and the largest figure of any run.
struct ert_parts {
    std::uint64_t k = 0, misses = 0;
    double success_sum = 0.0, miss_sum = 0.0, squares = 0.0;
    bool alike = false;
    double least_success = kInfinity, most = 0.0;
};

// The mean cost of the k successes at `level`, between `least` and `most`, the range a cost
// can take: Student's t interval, kept within that range. When the successes are all
// alike (or one), the t interval has no width, and the bound on the share of runs unlike
// them takes its place: those can lie anywhere in the range.
interval success_mean_interval(const ert_parts& p, double mean, double least, double most, double level) {
    if (p.alike) {
        const double unlike = unlike_share(p.k, level);
        return {mean - unlike * (mean - least), mean + unlike * (most - mean)};
    }
    const double sd = std::sqrt(p.squares / static_cast<double>(p.k - 1));
    const double half = student_t_quantile(p.k - 1, level) * sd / std::sqrt(static_cast<double>(p.k));
    return {std::max(least, mean - half), std::min(most, mean + half)};
}

interval interval_of(const ert_parts& p, double limit, double level) {
    const std::uint64_t k = p.k, n = p.k + p.misses;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (n == 0) return {nan, nan};
    // The range of a run's cost: from the first generation to the limit (or what the runs show).
    const double most = std::max(std::isfinite(limit) ? limit : 0.0, p.most);
    const double least = k == 0 ? 1.0 : std::min(1.0, p.least_success);
    const double miss_cost = p.misses > 0 ? p.miss_sum / static_cast<double>(p.misses) : most;
    const interval rate = wilson_interval(k, n, level);
    const auto odds = [](double rate) { return (1.0 - rate) / rate; };
    if (k == 0) return {least + miss_cost * odds(rate.high), kInfinity};

    const double mean = p.success_sum / static_cast<double>(k);
    const double per_success = p.miss_sum / static_cast<double>(k);
    const interval m = success_mean_interval(p, mean, least, most, level);
    const double low_odds = miss_cost * odds(rate.high);
    const double high_odds = miss_cost * odds(lower_rate_bound(k, n, level));
    const double ert = mean + per_success;
    return {std::max(least, ert - portable::hypot(mean - m.low, per_success - low_odds)),
            ert + portable::hypot(m.high - mean, high_odds - per_success)};
}

}  // namespace

interval ert_interval(const run_counts& runs, double limit, double level) {
    ert_parts p;
    compensated_sum success_sum, miss_sum;
    for (const auto& [value, count] : runs.successes) {
        p.k += count;
        success_sum.add(value * static_cast<double>(count));
    }
    for (const auto& [value, count] : runs.misses) {
        p.misses += count;
        miss_sum.add(value * static_cast<double>(count));
    }
    p.success_sum = success_sum.value();
    p.miss_sum = miss_sum.value();
    if (!runs.misses.empty()) p.most = std::max(p.most, runs.misses.rbegin()->first);
    if (!runs.successes.empty()) {
        p.most = std::max(p.most, runs.successes.rbegin()->first);
        p.least_success = runs.successes.begin()->first;
        p.alike = runs.successes.size() == 1;
        const double mean = p.success_sum / static_cast<double>(p.k);
        compensated_sum squares;
        for (const auto& [value, count] : runs.successes) {
            const double d = value - mean;
            squares.add(d * d * static_cast<double>(count));
        }
        p.squares = squares.value();
    }
    return interval_of(p, limit, level);
}

void ert_tally::add_success(double figure) {
    ++successes_;
    success_sum_.add(figure);
    // Welford's update of the mean and the squared deviations from it.
    const double d = figure - mean_;
    mean_ += d / static_cast<double>(successes_);
    squares_ += d * (figure - mean_);
    alike_ = successes_ == 1 || (alike_ && figure == least_);
    least_ = std::min(least_, figure);
    most_ = std::max(most_, figure);
}

void ert_tally::add_miss(double figure) {
    ++misses_;
    miss_sum_.add(figure);
    most_ = std::max(most_, figure);
}

interval ert_interval(const ert_tally& runs, double limit, double level) {
    ert_parts p;
    p.k = runs.successes_;
    p.misses = runs.misses_;
    p.success_sum = runs.success_sum_.value();
    p.miss_sum = runs.miss_sum_.value();
    p.squares = runs.squares_;
    p.alike = runs.alike_;
    p.least_success = runs.least_;
    p.most = runs.most_;
    return interval_of(p, limit, level);
}

}  // namespace statistics
