#pragma once
// Which settings of a task may be the one of least ert, decided on the ert itself:
// multiple comparisons with the best (Hsu 1984, "Constrained simultaneous confidence
// intervals for multiple comparisons with the best", Annals of Statistics 12:1136), each
// made by the ratio of two erts and its interval (statistics/ratio.hpp).
//
// The setting of least ert is the best. Every other setting's ert ratio to it gets an
// interval at the two-sided level 1 - alpha / (m - 1), m the settings compared (those
// whose ert is known, the best among them): Bonferroni's correction over the m - 1
// comparisons. A setting is worse exactly when the lower end of that interval is above 1.
// The truly best setting is then called worse with a chance of at most alpha / 2 when the
// intervals hold their level: it is called worse only if its interval against the setting
// that came out best lies above 1, while its true ratio to every setting is at most 1, so
// one of its m - 1 intervals has missed on the low side (each does so with a chance of at
// most alpha / (2 (m - 1))). The others, with the best, form the set that may be the best.
// The two-sided interval keeps the printed interval and the verdict one: a verdict at
// alpha / (m - 1) one-sided would be sharper, but hangs on the far tail of intervals built
// from few runs.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "statistics/counts.hpp"
#include "statistics/interval.hpp"
#include "statistics/ratio.hpp"

namespace statistics {

// The chance, over a whole task, of calling the truly best setting worse.
inline constexpr double kFamilyAlpha = 0.05;
// The chance of telling a ratio apart that the runs needed are worked out for.
inline constexpr double kPower = 0.8;

// One setting of a task: its runs by figure (a generation, say), what a figure costs in
// the task's unit (K evaluations a generation; NaN when that is not known, and then so is
// the ert), and the figure at which a miss stops (NaN when not known).
struct contender {
    const run_counts* runs = nullptr;  // not null, and outliving the call
    double scale = 1.0;
    double limit = std::numeric_limits<double>::quiet_NaN();
};

enum class standing {
    best,         // least ert
    may_be_best,  // not told apart from the best
    worse,        // its ratio interval lies above 1
    unknown,      // no ert to compare (the cost of a figure is not known), or no best in the task
};

struct judged_setting {
    std::size_t index = 0;  // into the contenders
    std::uint64_t runs = 0, successes = 0;
    double ert = 0.0;     // in the unit: infinite without a success, NaN when not known
    interval ert_bounds;  // at the verdict's level
    ratio_estimate ratio{1.0, {1.0, 1.0}};  // to the best's ert, at the verdict's level
    standing place = standing::best;
    bool worse = false;  // ratio.bounds.low > 1
    // Runs that this setting and the best would each need to tell their present ratio
    // apart (runs_to_separate); only for a setting that may be the best, NaN otherwise.
    double runs_needed = std::numeric_limits<double>::quiet_NaN();
};

struct task_verdict {
    double level = 1.0 - kFamilyAlpha;  // the two-sided level of every interval
    bool has_best = false;              // some setting reached the goal at a known cost
    // The best first, then the others that may be the best, then the worse ones, then the
    // unknown ones, each group by ert (an infinite one after the finite ones, ties by
    // more successes, then in the order given).
    std::vector<judged_setting> rows;
};

// The verdict on the settings of one task at a family-wise `alpha` (0 < alpha < 1). Without
// a setting of finite ert there is no best: every row is unknown, with NaN ratios.
task_verdict judge_task(const std::vector<contender>& settings, double alpha = kFamilyAlpha);

// The level of the verdict on m compared settings: 1 - alpha / (m - 1), 1 - alpha for one.
double verdict_level(std::size_t compared, double alpha = kFamilyAlpha);

// The runs that each of two settings would need for the lower end of their ratio interval
// at `level` to lie above 1 with chance `power`, if their present ert ratio (above 1) is
// the true one: n = ((z + z_power) / z)^2 (d_o^2 n_o + d_b^2 n_b) / ln(r)^2, where z is
// the level's normal point, z_power the one-sided normal point of the power, r the ratio,
// d_o and d_b the distances on the log scale from each ert to the end of its interval on
// the ratio's low side (other's lower, best's upper end), and n_o and n_b the runs they
// come from. It assumes that each distance shrinks as 1 / sqrt(runs), as a standard error
// does, and that the success rates and the spread of the costs stay as they are.
// Infinite for a ratio of 1 (no number of runs tells equal erts apart); NaN when the ratio
// is below 1, infinite or not known.
double runs_to_separate(const ert_estimate& other, std::uint64_t other_runs, const ert_estimate& best,
                        std::uint64_t best_runs, double level, double power = kPower);

// The same for showing that two settings are within `within` (> 1) of each other: the
// runs each would need for the upper end of the ratio interval to fall below `within`
// with chance `power`, from the distances on the ratio's high side (other's upper, best's
// lower end). Infinite when the present ratio is at least `within`; NaN when not known.
double runs_to_bound(const ert_estimate& other, std::uint64_t other_runs, const ert_estimate& best,
                     std::uint64_t best_runs, double within, double level, double power = kPower);

}  // namespace statistics
