#pragma once
// Tests between settings. Settings answer the same question only when they share the
// goal G and the error level E (E sets both the tolerance and the budget), so they are
// compared within such a task only. In each task the setting of least ert is the best,
// and every other is tested against it twice: Fisher's exact test (two-sided) on the
// successes out of the runs, and the log-rank test on the costs (in the summaries'
// unit), a miss censored at its budget. The p-values of a task are corrected together
// by Holm's method; a setting is told apart from the best when either corrected p-value
// is below 0.05. The effect is the ratio of the setting's ert to the best's, with a 95 %
// interval from the two ert intervals (statistics/ratio.hpp).
#include <string>
#include <vector>

#include "analysis/summary.hpp"
#include "statistics/logrank.hpp"
#include "statistics/ratio.hpp"

namespace analysis {

constexpr double kCompareLevel = 0.05;

// The runs of a setting by their cost in its summary's unit (empty when that is unknown).
statistics::costed_runs costed(const setting_summary& s);

struct comparison {
    const setting_summary* setting = nullptr;
    bool best = false;
    double fisher_p = 0.0, fisher_holm = 0.0, logrank_p = 0.0, logrank_holm = 0.0;  // NaN for the best
    statistics::ratio_estimate effect{1.0, {1.0, 1.0}};
    bool distinguishable = false;
};

struct task_comparison {
    std::string goal, error_level;  // as the records write them
    std::vector<comparison> rows;   // the best first, then the others by ert; empty best: none reached the goal
    bool has_best = false;
};

// The tasks in the order of their first setting in `summaries` (which must outlive the result).
std::vector<task_comparison> compare_settings(const std::vector<setting_summary>& summaries);

}  // namespace analysis
