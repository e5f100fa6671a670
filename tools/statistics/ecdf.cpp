/*
 * Sorts the tally by time and turns its running count into shares.
 */
#include "statistics/ecdf.hpp"

#include <map>

namespace statistics {

std::vector<std::pair<double, double>> event_tally::cumulative_shares(double total, double scale) const {
    const std::map<std::int64_t, std::uint64_t> sorted(counts_.begin(), counts_.end());
    std::vector<std::pair<double, double>> steps;
    std::uint64_t so_far = 0;
    for (const auto& [time, count] : sorted) {
        so_far += count;
        // `total` may exceed the events counted: 2 then 3 events of 10 give 0.2, then 0.5.
        steps.emplace_back(static_cast<double>(time) * scale, static_cast<double>(so_far) / total);
    }
    return steps;
}

}  // namespace statistics
