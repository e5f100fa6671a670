#pragma once
// The anytime views of the trajectories, per setting (the parameter text without its FOM):
//
// - fixed target: for each target distance (per cent of the goal) the cost at which each
//   run first came within it; the aggregated runtime distribution (the fraction of all
//   (run, target) pairs reached by each budget) and the ert per target: the cost of all
//   runs until they reached the target or stopped, divided by the runs that reached it,
//   with its interval (statistics/ert.hpp, as the summary's; a run that stopped short of
//   a target, having reached the goal above it, is a miss at the cost it ran);
// - fixed budget: the best distance so far of each run after each budget, as the median
//   and the quartiles over the runs, and at chosen budgets the fraction of runs within
//   each target.
//
// A target is reached at the first generation whose best distance so far is at most the
// target, or, for a run that achieved the goal, at its last generation when the target is
// not below the tolerance 100/E % (the last generation prints no distance: the run counts
// at the tolerance from there on). The default targets of a setting are kDefaultTargets
// distances evenly spaced on a log scale from 100 % down to its tolerance.
//
// Memory: per setting, a tally per target, the distinct costs at which targets were
// reached, and one figure per run at each of the kBudgetPoints budgets of its curve (and
// at each chosen budget); nothing else grows with the runs.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "analysis/cost.hpp"
#include "analysis/summary.hpp"
#include "reading/trajectories.hpp"
#include "statistics/ecdf.hpp"
#include "statistics/ert.hpp"
#include "statistics/interval.hpp"
#include "statistics/sum.hpp"

namespace analysis {

constexpr int kDefaultTargets = 10;
constexpr int kBudgetPoints = 50;

struct anytime_options {
    std::vector<double> targets;  // per cent of the goal; empty: the default of each setting
    std::vector<double> budgets;  // in the unit, for the table
    cost_unit unit = cost_unit::evaluations;
};

// kDefaultTargets targets from 100 down to 100 / E (fewer when E is 1), largest first.
std::vector<double> default_targets(double error_level);

struct target_view {
    double target = 0.0;
    std::uint64_t reached = 0;
    double ert = 0.0;  // in the unit; infinite when no run reached it
    statistics::interval ert_interval;  // at 95 %, in the unit; unbounded above when no run reached it
};

// Distances are sizes in per cent of the goal; infinite while a run has none yet (no
// generation within the budget), NaN when the runs printed no number. A run that reached
// the goal by the budget stands at the tolerance, below every distance it printed:
// `reached` counts those runs, so a quartile that falls among them is "reached", not a
// distance (goal_reached).
struct budget_point {
    double budget = 0.0;
    double q1 = 0.0, median = 0.0, q3 = 0.0;
    std::uint64_t reached = 0;
};

// Whether the type 7 quantile at p of `runs` sorted sizes lies among the first `reached`
// (both order statistics it interpolates between are runs that reached the goal).
bool goal_reached(std::uint64_t reached, std::uint64_t runs, double p);

struct budget_row {
    budget_point at;
    std::vector<double> below;  // per target of the setting: the fraction of runs within it
};

struct anytime_setting {
    setting_summary setting;  // the settings and their values, for labels and units
    std::uint64_t runs = 0, achieved = 0;
    // The runs of its setting in the results files read (at least `runs`): the views
    // are from `runs` of them.
    std::uint64_t result_runs = 0;
    double budget = 0.0;  // what a miss costs (or the largest cost of a run, when more), in the unit
    std::vector<double> targets;
    std::vector<target_view> per_target;
    std::vector<std::pair<double, double>> ecdf;  // cost, fraction of (run, target) pairs reached by then
    std::vector<budget_point> curve;
    std::vector<budget_row> table;  // one per chosen budget
};

// How well each setting does on the whole, to rank settings whose curves cross: over the
// budgets that every setting's curve spans (all of them, when no budget is common), on a
// log scale, the mean of the log10 of its median best distance so far (smaller is
// better), and the mean of its fraction of (run, target) pairs reached (larger is
// better). NaN where a median is no number.
std::vector<double> budget_scores(const std::vector<anytime_setting>& by_setting);
std::vector<double> target_scores(const std::vector<anytime_setting>& by_setting);

// A setting of the results read that no counted trajectory tells of.
struct uncovered_setting {
    std::string settings;
    std::uint64_t runs = 0;
};

class anytime_builder {
public:
    explicit anytime_builder(anytime_options options) : options_(std::move(options)) {}
    void add(const reading::trajectory& t);
    // Sorted by the values of K, G, E, M, C and T, then by the settings text.
    std::vector<anytime_setting> finish();

private:
    struct tally {
        anytime_setting view;
        double capacity = 1.0, tolerance = 0.0, scale = 1.0;
        std::vector<statistics::compensated_sum> cost_sums;  // per target: each run's cost, whole
        // Per target, the runs as its ert interval needs them: by the generation they
        // reached it in, or stopped without.
        std::vector<statistics::ert_tally> target_runs;
        statistics::event_tally reached_at;  // (run, target) pairs by the generation they were reached in
        std::vector<std::int64_t> curve_generations, table_generations;
        std::vector<std::vector<double>> curve_values, table_values;  // per point, one per run, exactly as read
        std::vector<std::uint64_t> curve_reached, table_reached;     // per point: runs that reached the goal
    };
    tally& tally_of(const reading::trajectory& t);
    anytime_options options_;
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<tally> tallies_;
};

}  // namespace analysis
