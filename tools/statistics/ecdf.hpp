#pragma once
// The empirical distribution of the costs at which things happened: (run, target) pairs
// reached, in the fixed-target view.
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace statistics {

// Events counted by the whole-number time (a generation) at which each happened.
class event_tally {
public:
    void add(std::int64_t time) { ++counts_[time]; }
    // At each time an event happened, in ascending order: (time x scale, the share of
    // `total` that had happened by then).
    std::vector<std::pair<double, double>> cumulative_shares(double total, double scale) const;

private:
    std::unordered_map<std::int64_t, std::uint64_t> counts_;
};

}  // namespace statistics
