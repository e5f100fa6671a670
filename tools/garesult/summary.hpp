#pragma once
// Statistics per setting (the parameter text without its figure of merit), kept in memory
// that grows with the number of settings and of distinct generation figures, not with the
// number of runs.
//
// - success rate k/n with its Wilson score interval at 95 % (z = 1.959963984540054);
// - ert, the expected running time: the cost of all runs (cost.hpp: a miss costs what it
//   ran) divided by the successes, infinite without a success, with a 95 % interval
//   (ert_interval) worked out from the counts per figure, in time that grows with the
//   number of distinct figures, not of runs;
// - quartiles (q1, median, q3) of the costs of the successes, by linear interpolation
//   between order statistics: position (m - 1) p of the m sorted values, counted from 0
//   (the definition R calls type 7);
// - mean figure of merit over the runs whose figure the record holds.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "garesult/cost.hpp"
#include "garesult/experiments.hpp"

namespace garesult {

struct interval {
    double low = 0.0, high = 0.0;
};

// The Wilson score interval of k successes in n runs (n > 0).
interval wilson_interval(std::uint64_t k, std::uint64_t n);

// Type 7 quantile at p of sorted values.
double quantile(const std::vector<double>& sorted, double p);

// Runs per figure, in increasing order of the figure, each figure once: one block of
// memory per setting (a tree would allocate a node per figure, and a sweep may hold
// 100,000 settings).
using figure_counts = std::vector<std::pair<double, std::uint64_t>>;

// The runs of one setting as counts per generation, whatever the unit of the summary.
struct run_counts {
    figure_counts successes;  // generation reached -> runs
    figure_counts misses;     // generation the run stopped at -> runs
};

// The two-sided 95 % point of Student's t with nu >= 1 degrees of freedom.
double student_t_quantile(std::uint64_t nu);

// The 95 % interval of the ert of some runs, in generations; `limit` is where a miss
// stops (NaN when not known: then the runs' largest figure bounds a run's cost).
interval ert_interval(const run_counts& runs, double limit);

// The cost figures (ert, its interval, the quartiles and mean of the successes' costs) are
// in `unit`; a cost that needs K when the record lost it is NaN (unknown).
struct setting_summary {
    std::string settings;
    parameter_fields values;  // of the setting; fom empty
    cost_unit unit = cost_unit::evaluations;
    std::optional<std::uint64_t> population;        // K
    std::optional<std::uint64_t> generation_limit;  // where a miss stopped (from K and E)
    std::uint64_t runs = 0, successes = 0;
    double success_rate = 0.0;
    interval success_interval;
    double ert = 0.0;  // infinite without a success
    interval ert_interval;
    std::optional<double> mean_cost, cost_q1, cost_median, cost_q3;  // of the successes
    std::optional<double> mean_fom;
    std::string source;  // the one file the runs came from; empty when several
    std::size_t files = 0;
    run_counts counts;
};

// Collects experiments one at a time; `source` is the index of the file they come from,
// files being read one after the other.
// Counts per figure while runs come in: open addressing, so that adding a run touches one
// cache line or two, however many settings are being counted; sorted at the end.
class figure_counter {
public:
    void add(double figure);
    // Hands the counts over in order, into an empty `sorted`; the counter is empty after.
    void move_into(figure_counts& sorted);

private:
    std::size_t slot_of(double figure);
    std::vector<std::pair<double, std::uint64_t>> slots_;  // a count of 0: a free slot
    std::size_t used_ = 0;
};

class summary_builder {
public:
    void add(const experiment& e, std::size_t source);
    // The summaries sorted by the values of K, G, E, M, C and T (a value the record lost
    // sorts after the known ones), then by the settings text.
    // Cost figures in `unit`.
    std::vector<setting_summary> finish(const std::vector<std::string>& sources,
                                        cost_unit unit = cost_unit::evaluations);

private:
    struct tally {
        setting_summary summary;
        figure_counter successes, misses;
        long double generation_sum = 0.0L, success_generation_sum = 0.0L, fom_sum = 0.0L;
        std::uint64_t foms = 0;
        std::size_t first_source = 0, last_source = 0;
    };
    static void complete(tally& t, const std::vector<std::string>& sources, cost_unit unit);
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<tally> tallies_;
    std::string key_;       // the settings of the last run added
    std::size_t last_ = 0;  // and their tally
};

}  // namespace garesult
