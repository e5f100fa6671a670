#pragma once
// Tests between settings. Settings answer the same question only when they share the
// goal G and the error level E (E sets both the tolerance and the budget), so they are
// compared within such a task only. In each task the setting of least ert is the best,
// and every other is tested against it twice: Fisher's exact test (two-sided) on the
// successes out of the runs, and the log-rank test on the costs (in the summaries'
// unit), a miss censored at its budget. The p-values of a task are corrected together
// by Holm's method; a setting is told apart from the best when either corrected p-value
// is below 0.05. The effect is the ratio of the setting's ert to the best's, with a 95 %
// interval from the two ert intervals (method of variance estimates recovery on the log
// scale).
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "garesult/report.hpp"
#include "garesult/summary.hpp"

namespace garesult {

constexpr double kCompareLevel = 0.05;

// Two-sided p-value of Fisher's exact test on the 2 x 2 table (successes and misses of
// two groups): the probability, given the margins, of the tables no more likely than the
// one seen (with a relative tolerance of 1e-7 for ties).
double fisher_exact_p(std::uint64_t successes_a, std::uint64_t runs_a, std::uint64_t successes_b,
                      std::uint64_t runs_b);

// The log-rank test of two groups of costs: events (successes) at their cost, misses
// censored at theirs; NaN figures when there is no variance (no event anywhere both are
// at risk).
struct logrank_result {
    double chi_square, p;
};
struct costed_runs {
    std::map<double, std::uint64_t> events, censored;  // cost -> runs
};
logrank_result logrank_test(const costed_runs& a, const costed_runs& b);
// The runs of a setting by their cost in its summary's unit (empty when that is unknown).
costed_runs costed(const setting_summary& s);

// Holm's step-down correction of p-values; NaN ones are left out of the count and stay NaN.
std::vector<double> holm(const std::vector<double>& p);

// The ratio of two erts with its 95 % interval from their intervals.
struct ratio_estimate {
    double ratio;
    interval bounds;
};
ratio_estimate ert_ratio(const setting_summary& other, const setting_summary& best);

struct comparison {
    const setting_summary* setting = nullptr;
    bool best = false;
    double fisher_p = 0.0, fisher_holm = 0.0, logrank_p = 0.0, logrank_holm = 0.0;  // NaN for the best
    ratio_estimate effect{1.0, {1.0, 1.0}};
    bool distinguishable = false;
};

struct task_comparison {
    std::string goal, error_level;  // as the records write them
    std::vector<comparison> rows;   // the best first, then the others by ert; empty best: none reached the goal
    bool has_best = false;
};

// The tasks in the order of their first setting in `summaries` (which must outlive the result).
std::vector<task_comparison> compare_settings(const std::vector<setting_summary>& summaries);

void print_comparisons(std::ostream& out, const std::vector<task_comparison>& tasks, format f,
                       std::size_t terminal_width = 0);

// The comparison as a section of the HTML report: a heading, a sentence on the method,
// and a table per task marking the best setting and those not told apart from it.
std::string compare_section_html(const std::vector<setting_summary>& summaries);

}  // namespace garesult
