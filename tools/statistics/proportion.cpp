#include "statistics/proportion.hpp"

#include <algorithm>
#include <cmath>

#include "statistics/portable_math.hpp"

namespace statistics {

interval wilson_interval(std::uint64_t k, std::uint64_t n) {
    const auto nd = static_cast<double>(n);
    const double p = static_cast<double>(k) / nd;
    const double z2 = kZ95 * kZ95;
    const double centre = (p + z2 / (2.0 * nd)) / (1.0 + z2 / nd);
    const double half = kZ95 / (1.0 + z2 / nd) * std::sqrt(p * (1.0 - p) / nd + z2 / (4.0 * nd * nd));
    // The bounds at 0 and at n are exactly 0 and 1; rounding would miss them by an ulp.
    return {k == 0 ? 0.0 : std::max(0.0, centre - half), k == n ? 1.0 : std::min(1.0, centre + half)};
}

double unlike_share(std::uint64_t k) { return 1.0 - portable::pow(0.025, 1.0 / static_cast<double>(k)); }

}  // namespace statistics
