#pragma once
// Quantiles by linear interpolation between order statistics: position (m - 1) p of the
// m sorted values, counted from 0 (the definition R calls type 7; Hyndman and Fan 1996,
// "Sample quantiles in statistical packages", The American Statistician 50:361).
#include <cstdint>
#include <vector>

#include "statistics/counts.hpp"

namespace statistics {

// Type 7 quantile at p of sorted values (at least one). An infinite neighbour gives the
// infinity instead of an interpolation.
double quantile(const std::vector<double>& sorted, double p);

// The same of the `total` runs of a histogram (total > 0).
double quantile(const figure_counts& counts, std::uint64_t total, double p);

struct quartiles {
    double q1 = 0.0, median = 0.0, q3 = 0.0;
};

// The quartiles of sizes that may be infinite (no figure yet) or NaN (no number: taken as
// infinite, after every other); NaN quartiles when there are none.
quartiles quartiles_of(std::vector<double> values);

// The share of the values at most `bound` (NaN never is); values must not be empty.
double share_at_most(const std::vector<double>& values, double bound);

}  // namespace statistics
