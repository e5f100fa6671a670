#pragma once
// Comparisons between settings. Settings answer the same question only when they share the
// goal G and the error level E (E sets both the tolerance and the budget), so they are
// compared within such a task only. The verdict is on the ert itself
// (statistics/verdict.hpp): the setting of least ert is the best, every other is worse
// when its ert ratio to the best has an interval, at 1 - 0.05 / (m - 1) for m settings,
// above 1, and the rest may be the best. Two tests describe how a setting differs from
// the best, without deciding: Fisher's exact test (two-sided) on the successes out of the
// runs, and the log-rank test on the costs (in the summaries' unit), a miss censored at
// its budget; the p-values of a task are corrected together by Holm's method.
#include <string>
#include <vector>

#include "analysis/summary.hpp"
#include "statistics/logrank.hpp"
#include "statistics/ratio.hpp"
#include "statistics/verdict.hpp"

namespace analysis {

// The family-wise chance, per task, of calling the truly best setting worse.
constexpr double kCompareLevel = statistics::kFamilyAlpha;

// The runs of a setting by their cost in its summary's unit (empty when that is unknown).
statistics::costed_runs costed(const setting_summary& s);

struct comparison {
    const setting_summary* setting = nullptr;
    bool best = false;
    statistics::standing place = statistics::standing::unknown;
    double fisher_p = 0.0, fisher_holm = 0.0, logrank_p = 0.0, logrank_holm = 0.0;  // NaN for the best
    statistics::ratio_estimate effect{1.0, {1.0, 1.0}};  // at the task's level
    bool distinguishable = false;                         // worse: effect.bounds.low > 1
    bool may_be_best = false;                             // the best, or not worse
    double runs_needed = 0.0;                             // statistics::judged_setting's; NaN when none
};

struct task_comparison {
    std::string goal, error_level;  // as the records write them
    double level = 0.95;            // of the ratio intervals
    std::vector<comparison> rows;   // the best, those that may be the best, the others (each by ert)
    bool has_best = false;          // false: no setting reached the goal at a known cost
};

// The tasks in the order of their first setting in `summaries` (which must outlive the result).
std::vector<task_comparison> compare_settings(const std::vector<setting_summary>& summaries);

}  // namespace analysis
