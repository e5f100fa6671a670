/*
 * Judges settings against each other within each task. compare_settings groups the summaries into
 * tasks; for each, compare_task takes the order and the standing of the rows from judge_task, then
 * adds two descriptive tests against the best and corrects their p-values together. costed
 * supplies the runs by cost for the log-rank test.
 */
#include "analysis/compare.hpp"

#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "statistics/fisher.hpp"
#include "statistics/holm.hpp"

namespace analysis {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A setting as the verdict takes it: its counts by generation, the cost of a generation
// in the unit, and the generation at which a miss stops.
statistics::contender contender_of(const setting_summary& s) {
    // The contender points at the summary's own counts, so the summary must outlive it.
    return {&s.counts, unit_scale(s, s.unit),
            s.generation_limit ? static_cast<double>(*s.generation_limit) : kNaN};
}

// The rows of a task as the verdict orders them, with the tests that describe how each
// differs from the best.
task_comparison compare_task(const std::string& goal, const std::string& error_level,
                             const std::vector<const setting_summary*>& list) {
    std::vector<statistics::contender> contenders;
    for (const setting_summary* s : list) contenders.push_back(contender_of(*s));
    const statistics::task_verdict verdict = statistics::judge_task(contenders, kCompareLevel);
    task_comparison task{goal, error_level, verdict.level, {}, verdict.has_best};
    // `list` has at least one member, since compare_settings creates a task only along with its
    // first setting. When the verdict has no best, the front row is still taken here, but no test
    // uses it.
    const setting_summary& best = *list[verdict.rows.front().index];
    const statistics::costed_runs best_runs = costed(best);
    std::vector<double> raw;  // Fisher then log-rank, per row
    for (const statistics::judged_setting& j : verdict.rows) {
        comparison c;
        c.setting = list[j.index];
        c.place = j.place;
        c.best = j.place == statistics::standing::best;
        c.effect = j.ratio;
        c.distinguishable = j.worse;
        c.may_be_best = c.best || j.place == statistics::standing::may_be_best;
        c.runs_needed = j.runs_needed;
        c.fisher_p = c.logrank_p = kNaN;
        if (task.has_best && !c.best) {
            c.fisher_p = statistics::fisher_exact_p(c.setting->successes, c.setting->runs, best.successes, best.runs);
            c.logrank_p = statistics::logrank_test(costed(*c.setting), best_runs).p;
        }
        // Untested rows push their NaN pair too, so that row i keeps places 2i and 2i + 1 in the
        // corrected list: row 2 reads 4 and 5.
        raw.push_back(c.fisher_p);
        raw.push_back(c.logrank_p);
        task.rows.push_back(c);
    }
    const std::vector<double> adjusted = statistics::holm(raw);
    for (std::size_t i = 0; i < task.rows.size(); ++i) {
        task.rows[i].fisher_holm = adjusted[2 * i];
        task.rows[i].logrank_holm = adjusted[2 * i + 1];
    }
    return task;
}

}  // namespace

statistics::costed_runs costed(const setting_summary& s) {
    statistics::costed_runs r;
    const double scale = unit_scale(s, s.unit);
    // With an unknown scale every cost would be NaN, which equals nothing, itself included, and
    // cannot serve as a key.
    if (std::isnan(scale)) return r;
    for (const auto& [g, n] : s.counts.successes) r.events[g * scale] += n;
    for (const auto& [g, n] : s.counts.misses) r.censored[g * scale] += n;
    return r;
}

std::vector<task_comparison> compare_settings(const std::vector<setting_summary>& summaries) {
    // The map sorts by its key, so the order in which tasks first appear is kept apart here.
    std::vector<std::pair<std::string, std::string>> order;
    std::map<std::pair<std::string, std::string>, std::vector<const setting_summary*>> members;
    for (const setting_summary& s : summaries) {
        // Goal and error level are matched as text, so 1000 and 1e3 would form separate tasks.
        auto& list = members[{s.values.goal, s.values.error_level}];
        if (list.empty()) order.emplace_back(s.values.goal, s.values.error_level);
        list.push_back(&s);
    }
    std::vector<task_comparison> tasks;
    for (const auto& [goal, error_level] : order) tasks.push_back(compare_task(goal, error_level, members[{goal, error_level}]));
    return tasks;
}

}  // namespace analysis
