#pragma once
// Runs kept as counts per figure (a generation, or a cost), so that memory grows with the
// distinct figures and not with the runs.
#include <cstdint>
#include <utility>
#include <vector>

namespace statistics {

// Runs per figure, in increasing order of the figure, each figure once: one block of
// memory per setting (a tree would allocate a node per figure, and a sweep may hold
// 100,000 settings).
using figure_counts = std::vector<std::pair<double, std::uint64_t>>;

// The runs of one setting: those that reached the goal at their figure, and those that
// stopped at theirs without reaching it.
struct run_counts {
    figure_counts successes;
    figure_counts misses;
};

// The runs a histogram holds.
std::uint64_t total_of(const figure_counts& counts);

// Counts per figure while runs come in: open addressing, so that adding a run touches one
// cache line or two, however many settings are being counted; sorted at the end.
class figure_counter {
public:
    void add(double figure);
    // Hands the counts over in order, into an empty `sorted`; the counter is empty after.
    // Neither allocates nor frees (it runs on threads that finish the settings).
    void move_into(figure_counts& sorted);

private:
    std::size_t slot_of(double figure);
    std::vector<std::pair<double, std::uint64_t>> slots_;  // a count of 0: a free slot
    std::size_t used_ = 0;
};

}  // namespace statistics
