/*
 * Finds quantiles by interpolating between the two order statistics around position (m - 1) p,
 * read from a sorted vector or reached through a histogram's running counts. quartiles_of sorts
 * its own copy and goes through unbounded_quantile, which settles the empty and infinite cases
 * before quantile sees the values.
 */
#include "statistics/quantile.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace statistics {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The i-th smallest run (from 0) of a histogram.
double order_statistic(const figure_counts& counts, std::uint64_t i) {
    std::uint64_t seen = 0;
    for (const auto& [value, count] : counts) {
        seen += count;
        if (i < seen) return value;
    }
    // Reached only when i is not below the sum of the counts; the histogram must not be empty.
    return counts.rbegin()->first;
}

// Type 7 quantiles of values that may hold infinities.
double unbounded_quantile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return std::numeric_limits<double>::quiet_NaN();
    const double at = (static_cast<double>(sorted.size()) - 1) * p;
    const auto low = static_cast<std::size_t>(std::floor(at));
    const std::size_t high = std::min(low + 1, sorted.size() - 1);
    // Equal neighbours return here because two infinities would give NaN when subtracted: of {1,
    // inf, inf} at 0.75, position 1.5 lies between both.
    if (at == static_cast<double>(low) || sorted[high] == sorted[low]) return sorted[low];
    if (std::isinf(sorted[high])) return kInfinity;
    return quantile(sorted, p);
}

}  // namespace

double quantile(const std::vector<double>& sorted, double p) {
    const double h = static_cast<double>(sorted.size() - 1) * p;
    const auto j = static_cast<std::size_t>(std::floor(h));
    const double fraction = h - static_cast<double>(j);
    const double a = sorted[j];
    if (fraction == 0.0 || j + 1 >= sorted.size()) return a;
    const double b = sorted[j + 1];
    if (std::isinf(a) || std::isinf(b)) return std::isinf(b) ? b : a;
    return a + fraction * (b - a);
}

double quantile(const figure_counts& counts, std::uint64_t total, double p) {
    // total must be the sum of the counts. With 1 and 4 seen twice each, p = 0.5 gives h = 1.5,
    // neighbours 1 and 4, and 2.5.
    const double h = static_cast<double>(total - 1) * p;
    const auto lower = static_cast<std::uint64_t>(std::floor(h));
    const double fraction = h - static_cast<double>(lower);
    const double a = order_statistic(counts, lower);
    if (fraction == 0.0 || lower + 1 >= total) return a;
    return a + fraction * (order_statistic(counts, lower + 1) - a);
}

quartiles quartiles_of(std::vector<double> sorted) {
    // NaN (no number printed) counts as infinite, after everything.
    std::replace_if(sorted.begin(), sorted.end(), [](double v) { return std::isnan(v); }, kInfinity);
    // Sorting has to follow the replacement: NaN breaks the strict weak ordering that std::sort
    // requires.
    std::sort(sorted.begin(), sorted.end());
    return {unbounded_quantile(sorted, 0.25), unbounded_quantile(sorted, 0.5), unbounded_quantile(sorted, 0.75)};
}

double share_at_most(const std::vector<double>& values, double bound) {
    const auto within = std::count_if(values.begin(), values.end(), [&](double x) { return x <= bound; });
    return static_cast<double>(within) / static_cast<double>(values.size());
}

}  // namespace statistics
