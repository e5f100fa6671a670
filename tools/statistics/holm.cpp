/*
 * Ranks the p-values through a list of indices, so that each corrected value lands at its input's
 * position.
 */
#include "statistics/holm.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace statistics {

std::vector<double> holm(const std::vector<double>& p) {
    std::vector<std::size_t> order;
    // A NaN would break the ordering the sort relies on.
    for (std::size_t i = 0; i < p.size(); ++i)
        if (!std::isnan(p[i])) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return p[a] < p[b]; });
    std::vector<double> adjusted(p.size(), std::numeric_limits<double>::quiet_NaN());
    double running = 0.0;
    const std::size_t m = order.size();
    for (std::size_t rank = 0; rank < m; ++rank) {
        // The running maximum keeps a larger p from ending below a smaller one: 0.01, 0.04, 0.03
        // give 0.03, 0.06, 0.06.
        running = std::max(running, std::min(1.0, static_cast<double>(m - rank) * p[order[rank]]));
        adjusted[order[rank]] = running;
    }
    return adjusted;
}

}  // namespace statistics
