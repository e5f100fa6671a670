#include "analysis/compare.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "statistics/fisher.hpp"
#include "statistics/holm.hpp"

namespace analysis {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// By ert, an infinite one after the finite ones and an unknown one last; then by successes.
bool ert_less(const setting_summary* a, const setting_summary* b) {
    auto rank = [](double ert) { return std::isnan(ert) ? 2 : std::isinf(ert) ? 1 : 0; };
    if (rank(a->ert) != rank(b->ert)) return rank(a->ert) < rank(b->ert);
    if (rank(a->ert) == 0 && a->ert != b->ert) return a->ert < b->ert;
    return a->successes > b->successes;
}

// The ratio of `other`'s ert to the best's.
statistics::ratio_estimate ert_ratio(const setting_summary& other, const setting_summary& best) {
    return statistics::ert_ratio({other.ert, other.ert_interval}, {best.ert, best.ert_interval});
}

}  // namespace

statistics::costed_runs costed(const setting_summary& s) {
    statistics::costed_runs r;
    const double scale = unit_scale(s, s.unit);
    if (std::isnan(scale)) return r;
    for (const auto& [g, n] : s.counts.successes) r.events[g * scale] += n;
    for (const auto& [g, n] : s.counts.misses) r.censored[g * scale] += n;
    return r;
}

std::vector<task_comparison> compare_settings(const std::vector<setting_summary>& summaries) {
    std::vector<task_comparison> tasks;
    std::map<std::pair<std::string, std::string>, std::vector<const setting_summary*>> members;
    for (const setting_summary& s : summaries) {
        auto& list = members[{s.values.goal, s.values.error_level}];
        if (list.empty()) tasks.push_back({s.values.goal, s.values.error_level, {}, false});
        list.push_back(&s);
    }
    for (task_comparison& task : tasks) {
        std::vector<const setting_summary*> list = members[{task.goal, task.error_level}];
        std::stable_sort(list.begin(), list.end(), ert_less);
        task.has_best = std::isfinite(list.front()->ert);
        std::vector<double> raw;  // Fisher then log-rank, per setting after the best
        const setting_summary& best = *list.front();
        const statistics::costed_runs best_runs = costed(best);
        for (std::size_t i = 0; i < list.size(); ++i) {
            comparison c;
            c.setting = list[i];
            c.best = task.has_best && i == 0;
            if (task.has_best && i > 0) {
                c.fisher_p = statistics::fisher_exact_p(list[i]->successes, list[i]->runs, best.successes, best.runs);
                c.logrank_p = statistics::logrank_test(costed(*list[i]), best_runs).p;
                c.effect = ert_ratio(*list[i], best);
            } else {
                c.fisher_p = c.logrank_p = kNaN;
                if (!task.has_best) c.effect = {kNaN, {kNaN, kNaN}};
            }
            raw.push_back(c.fisher_p);
            raw.push_back(c.logrank_p);
            task.rows.push_back(c);
        }
        const std::vector<double> adjusted = statistics::holm(raw);
        for (std::size_t i = 0; i < task.rows.size(); ++i) {
            comparison& c = task.rows[i];
            c.fisher_holm = adjusted[2 * i];
            c.logrank_holm = adjusted[2 * i + 1];
            c.distinguishable = (!std::isnan(c.fisher_holm) && c.fisher_holm < kCompareLevel) ||
                                (!std::isnan(c.logrank_holm) && c.logrank_holm < kCompareLevel);
        }
        // The best, those not told apart from it, then the others, each by ert.
        std::stable_partition(task.rows.begin() + 1, task.rows.end(),
                              [](const comparison& c) { return !c.distinguishable; });
    }
    return tasks;
}

}  // namespace analysis
