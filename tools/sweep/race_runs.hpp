#pragma once
// The runs of a race's settings as the verdict takes them, read from their jobs' results
// files by the reader's rules (reading/job_results.hpp).
#include <cstdint>
#include <filesystem>
#include <vector>

#include "statistics/counts.hpp"
#include "statistics/verdict.hpp"
#include "sweep/grid.hpp"

namespace sweep {

// One setting of a race: its runs by generation, counted as the reader counts them (a
// success at the generation its record gives, a miss at the generation limit its K and E
// give), with the cost of a generation (K evaluations) and that limit.
struct race_runs {
    statistics::run_counts counts;
    double scale = 1.0;  // K
    double limit = 0.0;  // the generation limit
    std::uint64_t runs = 0;
    double mean_cost() const;  // evaluations per run, 0 without runs

    statistics::contender contender() const { return {&counts, scale, limit}; }
};

// The runs of the jobs (numbers from 1, of the grid in the sweep folder) of one setting:
// the whole experiments at the start of each one's results file.
race_runs read_race_runs(const std::filesystem::path& folder, const std::vector<setting>& grid,
                         const std::vector<unsigned long long>& jobs);

}  // namespace sweep
