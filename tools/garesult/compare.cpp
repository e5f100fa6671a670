/*
 * Tests the settings of each task against the task's best one and writes the outcome as a text
 * table, CSV, JSON lines or an HTML section. compare_settings groups the summaries by goal and
 * error level, sorts each group by ert, and runs the Fisher and log-rank tests of the later
 * settings against the first. The p-values of a task then go through holm together, and only the
 * corrected ones decide whether a setting is told apart. Rows point into the caller's summaries,
 * so these have to stay alive and unmoved while the tasks are in use. NaN stands for a figure that
 * is unknown or was not tested.
 */
#include "garesult/compare.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <numeric>
#include <sstream>

#include "garesult/html_report.hpp"
#include "garesult/results_reader.hpp"

namespace garesult {

namespace {

// Comparisons with NaN are false, so the conditions below are written with isnan or as !(x > 0)
// where NaN has to take the "unknown" branch.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Logarithm of the binomial coefficient, by lgamma because the factorials themselves would
// overflow for large run counts. It needs 0 <= k <= n. For n = 5 and k = 2 it is ln 120 - ln 2 -
// ln 6 = ln 10.
double log_choose(double n, double k) { return std::lgamma(n + 1) - std::lgamma(k + 1) - std::lgamma(n - k + 1); }

// The settings' values but the task's (G and E), as "K=10 M=0.900 ...".
std::string setting_label(const setting_summary& s) {
    const parameter_fields& v = s.values;
    std::string label;
    // Pointers to the strings, so that nothing is copied; an empty value is written as "?", as in
    // "K=10 M=0.900 CI=? T=?".
    const std::pair<const char*, const std::string*> fields[] = {
        {"K", &v.capacity}, {"M", &v.mutation}, {"CI", &v.crossover}, {"T", &v.transcription}};
    for (const auto& [name, value] : fields) {
        if (!label.empty()) label += ' ';
        label += std::string(name) + "=" + (value->empty() ? "?" : *value);
    }
    return label;
}

std::string p_text(double p) {
    if (std::isnan(p)) return "?";
    char text[32];
    // Four decimals would show a small p as 0.0000, so below 1e-4 it changes to the exponent form:
    // 0.00003 becomes 3.0e-05.
    std::snprintf(text, sizeof text, p < 1e-4 ? "%.1e" : "%.4f", p);
    return text;
}

// Means something only in a task that has a best setting; without one both flags are false and the
// text would be "not distinguishable", so the callers write their own words for that case.
std::string verdict(const comparison& c) {
    return c.best ? "best" : c.distinguishable ? "differs" : "not distinguishable";
}

// By ert, an infinite one after the finite ones and an unknown one last; then by successes.
bool ert_less(const setting_summary* a, const setting_summary* b) {
    // The rank is compared before the values because NaN is neither less nor greater than a
    // number; mixed into a plain < it would break the strict ordering that stable_sort requires.
    auto rank = [](double ert) { return std::isnan(ert) ? 2 : std::isinf(ert) ? 1 : 0; };
    if (rank(a->ert) != rank(b->ert)) return rank(a->ert) < rank(b->ert);
    if (rank(a->ert) == 0 && a->ert != b->ert) return a->ert < b->ert;
    // Reached when the erts are equal, both infinite or both unknown; more successes then come
    // first, and a remaining tie keeps the order of the summaries.
    return a->successes > b->successes;
}

}  // namespace

double fisher_exact_p(std::uint64_t successes_a, std::uint64_t runs_a, std::uint64_t successes_b,
                      std::uint64_t runs_b) {
    const double na = static_cast<double>(runs_a), nb = static_cast<double>(runs_b);
    const double m = static_cast<double>(successes_a + successes_b);
    const std::uint64_t total_successes = successes_a + successes_b;
    // The margins are fixed, so x, the successes of group a, decides the whole table. Group b can
    // hold at most runs_b successes, which gives the lower end; the test before the subtraction
    // keeps the unsigned difference from wrapping. For 8 of 10 against 5 of 10 the total is 13 and
    // x runs from 3 to 10.
    const std::uint64_t lo = total_successes > runs_b ? total_successes - runs_b : 0;
    const std::uint64_t hi = std::min(runs_a, total_successes);
    // The log weight of a table, without the divisor C(na + nb, m): it is the same for each x and
    // cancels in the final division.
    auto log_p = [&](std::uint64_t x) {
        const double xd = static_cast<double>(x);
        return log_choose(na, xd) + log_choose(nb, m - xd);
    };
    const double observed = log_p(successes_a);
    // The likeliest table is at the mode, floor((m + 1)(na + 1) / (na + nb + 2)), within the support.
    const auto mode = static_cast<std::uint64_t>(std::floor((m + 1) * (na + 1) / (na + nb + 2)));
    // The observed table is included in the maximum so that rounding in the logarithms cannot
    // leave it above the top; its scaled weight is then at most 1.
    const double top = std::max(log_p(std::clamp(mode, lo, hi)), observed);
    // Relative to the likeliest table, so that nothing underflows before the division.
    const double seen = std::exp(observed - top) * (1.0 + 1e-7);
    double all = 0.0, as_extreme = 0.0;
    // Sums the weights of the whole support and of the tables no likelier than the observed one.
    // For 8 of 10 against 5 of 10, x = 5 and x = 8 both weigh 11340 and x = 6 and x = 7 both
    // 25200, out of 77520. The first two count as a tie, which the tolerance protects from
    // rounding, so p = (77520 - 50400) / 77520 = 0.35.
    for (std::uint64_t x = lo; x <= hi; ++x) {
        const double d = std::exp(log_p(x) - top);
        all += d;
        if (d <= seen) as_extreme += d;
    }
    return std::min(1.0, as_extreme / all);
}

logrank_result logrank_test(const costed_runs& a, const costed_runs& b) {
    // Every time at which something happens, with what happens to each group there.
    struct at_time {
        double events_a = 0, events_b = 0, censored_a = 0, censored_b = 0;
    };
    // The map merges equal times of both groups and yields them in ascending order, which the
    // shrinking risk sets below depend on.
    std::map<double, at_time> times;
    double risk_a = 0, risk_b = 0;
    // Each of the four loops also adds its runs to the risk count, so both groups start with all
    // their runs at risk.
    for (const auto& [t, n] : a.events) times[t].events_a += static_cast<double>(n), risk_a += static_cast<double>(n);
    for (const auto& [t, n] : a.censored) times[t].censored_a += static_cast<double>(n), risk_a += static_cast<double>(n);
    for (const auto& [t, n] : b.events) times[t].events_b += static_cast<double>(n), risk_b += static_cast<double>(n);
    for (const auto& [t, n] : b.censored) times[t].censored_b += static_cast<double>(n), risk_b += static_cast<double>(n);
    long double observed = 0, expected = 0, variance = 0;
    for (const auto& [t, h] : times) {
        const long double d = h.events_a + h.events_b, n = risk_a + risk_b;
        if (d > 0 && n > 0) {
            observed += h.events_a;
            // If the groups did not differ, the d events of this time would fall to group a in
            // proportion to its share of the runs at risk. With 2 runs at risk in each group and
            // one event, 0.5 is expected and the variance grows by 1 x 0.5 x 0.5 x 3 / 3 = 0.25.
            expected += d * risk_a / n;
            // A single run at risk adds no variance, and the term would divide by zero.
            if (n > 1) variance += d * (risk_a / n) * (1 - risk_a / n) * (n - d) / (n - 1);
        }
        // Runs censored at a time are at risk at it, and leave after.
        risk_a -= h.events_a + h.censored_a;
        risk_b -= h.events_b + h.censored_b;
    }
    // Also the way out when a group is empty, as costed returns it for an unknown scale; the NaN p
    // is then left out by holm.
    if (!(variance > 0)) return {kNaN, kNaN};
    const double chi = static_cast<double>((observed - expected) * (observed - expected) / variance);
    // The upper tail of the chi-square distribution with one degree of freedom, expressed by erfc:
    // a chi of 3.84 gives about 0.05.
    return {chi, std::erfc(std::sqrt(chi / 2))};
}

costed_runs costed(const setting_summary& s) {
    costed_runs r;
    const double scale = unit_scale(s, s.unit);
    // A NaN scale would make NaN map keys, which have no place in the map's ordering.
    if (std::isnan(scale)) return r;
    // The counts are keyed by generation; with a scale of 10, runs that succeeded in generation 5
    // are entered at cost 50.
    for (const auto& [g, n] : s.counts.successes) r.events[g * scale] += n;
    for (const auto& [g, n] : s.counts.misses) r.censored[g * scale] += n;
    return r;
}

std::vector<double> holm(const std::vector<double>& p) {
    std::vector<std::size_t> order;
    // Sorts positions rather than values, so that the results can go back to where their p-values
    // stood.
    for (std::size_t i = 0; i < p.size(); ++i)
        if (!std::isnan(p[i])) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return p[a] < p[b]; });
    std::vector<double> adjusted(p.size(), kNaN);
    double running = 0.0;
    const std::size_t m = order.size();
    for (std::size_t rank = 0; rank < m; ++rank) {
        // The smallest p is multiplied by the number of tests m, the next by m - 1 and so on, and
        // the running maximum keeps a larger p from ending below a smaller one. From 0.01, 0.04
        // and 0.03 come 0.03, 0.06 and 0.06: the 0.04 would stay 0.04 but is raised to the 0.06
        // before it.
        running = std::max(running, std::min(1.0, static_cast<double>(m - rank) * p[order[rank]]));
        adjusted[order[rank]] = running;
    }
    return adjusted;
}

// ln(r) = ln(a) - ln(b): each ert's distance to its limits on the log scale stands for
// its error, and the two add in quadrature (MOVER for a difference).
ratio_estimate ert_ratio(const setting_summary& other, const setting_summary& best) {
    const interval a = other.ert_interval, b = best.ert_interval;
    // The logarithms below need a positive finite best ert and a positive lower limit for it;
    // otherwise, or when the other ert is unknown, the whole estimate is unknown.
    if (!(best.ert > 0) || !std::isfinite(best.ert) || !(b.low > 0) || std::isnan(other.ert))
        return {kNaN, {kNaN, kNaN}};
    // An infinite ert has no distance to its limits, so only a lower bound is given: the other's
    // lower limit over the best's upper one, or NaN when either cannot be used.
    if (!std::isfinite(other.ert)) {
        const double low = a.low > 0 && std::isfinite(b.high) ? a.low / b.high : kNaN;
        return {kInf, {low, kInf}};
    }
    const double d = std::log(other.ert) - std::log(best.ert);
    // The ratio falls when the other ert is lower or the best's is higher, so the lower bound
    // pairs a.low with b.high, and the upper bound the reverse. With 200 (100 to 400) over 100 (50
    // to 200), d is ln 2 and both distances are 0.980, giving 2 with bounds 0.75 and 5.33. An
    // infinite b.high makes the lower bound 0.
    const double down = std::hypot(std::log(other.ert) - std::log(a.low), std::log(b.high) - std::log(best.ert));
    const double up = std::hypot(std::log(a.high) - std::log(other.ert), std::log(best.ert) - std::log(b.low));
    return {std::exp(d), {std::exp(d - down), std::exp(d + up)}};
}

std::vector<task_comparison> compare_settings(const std::vector<setting_summary>& summaries) {
    std::vector<task_comparison> tasks;
    // Keyed by the texts of goal and error level, not by their numbers, so two spellings of one
    // value make two tasks.
    std::map<std::pair<std::string, std::string>, std::vector<const setting_summary*>> members;
    for (const setting_summary& s : summaries) {
        auto& list = members[{s.values.goal, s.values.error_level}];
        // An empty list means the task is new; adding it here keeps the tasks in order of first
        // appearance, which the sorted map would lose.
        if (list.empty()) tasks.push_back({s.values.goal, s.values.error_level, {}, false});
        list.push_back(&s);
    }
    for (task_comparison& task : tasks) {
        std::vector<const setting_summary*> list = members[{task.goal, task.error_level}];
        std::stable_sort(list.begin(), list.end(), ert_less);
        // ert_less puts finite erts first, so when the first is not finite, none in the task is.
        // The list has at least the member that created the task.
        task.has_best = std::isfinite(list.front()->ert);
        std::vector<double> raw;  // Fisher then log-rank, per setting after the best
        const setting_summary& best = *list.front();
        const costed_runs best_runs = costed(best);
        for (std::size_t i = 0; i < list.size(); ++i) {
            comparison c;
            c.setting = list[i];
            c.best = task.has_best && i == 0;
            if (task.has_best && i > 0) {
                c.fisher_p = fisher_exact_p(list[i]->successes, list[i]->runs, best.successes, best.runs);
                c.logrank_p = logrank_test(costed(*list[i]), best_runs).p;
                c.effect = ert_ratio(*list[i], best);
            } else {
                // The best row keeps the default effect, a ratio of 1; without a best there is
                // nothing to relate to, so the ratio becomes unknown.
                c.fisher_p = c.logrank_p = kNaN;
                if (!task.has_best) c.effect = {kNaN, {kNaN, kNaN}};
            }
            // Two entries are pushed for each row, NaN ones included, so that row i finds its
            // corrected values at 2i and 2i + 1. With three settings and both tests defined, holm
            // gets six entries and corrects for four.
            raw.push_back(c.fisher_p);
            raw.push_back(c.logrank_p);
            task.rows.push_back(c);
        }
        const std::vector<double> adjusted = holm(raw);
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

void print_comparisons(std::ostream& out, const std::vector<task_comparison>& tasks, format f,
                       std::size_t terminal_width) {
    // The order has to match the cells of the CSV and JSON row below, as the titles have to match
    // those of the table row.
    static const std::vector<std::string> keys = {
        "goal", "error_level", "capacity", "mutation", "crossover", "transcription", "runs", "successes", "unit",
        "ert", "ert_low", "ert_high", "ratio", "ratio_low", "ratio_high", "fisher_p", "fisher_p_holm",
        "logrank_p", "logrank_p_holm", "best", "distinguishable", "verdict", "settings"};
    static const std::vector<std::string> titles = {"goal", "E", "K", "M", "CI", "T", "runs", "succ", "ert",
                                                    "ert 95%", "ratio", "ratio 95%", "Fisher p", "log-rank p",
                                                    "verdict"};
    if (f == format::csv) print_csv_header(out, keys);
    std::vector<row> table;
    std::optional<cost_unit> unit;
    for (const task_comparison& task : tasks)
        for (const comparison& c : task.rows) {
            const setting_summary& s = *c.setting;
            const parameter_fields& v = s.values;
            unit = s.unit;
            // CSV and JSON rows are written at once and carry the raw and the corrected p-values;
            // table rows are collected and printed together at the end, with the corrected ones
            // only.
            if (f != format::table) {
                const row r = {number_cell(v.goal), number_cell(v.error_level), number_cell(v.capacity),
                               number_cell(v.mutation), number_cell(v.crossover), number_cell(v.transcription),
                               count_cell(s.runs), count_cell(s.successes), text_cell(unit_name(s.unit)),
                               figure_cell(s.ert), figure_cell(s.ert_interval.low), figure_cell(s.ert_interval.high),
                               figure_cell(c.effect.ratio), figure_cell(c.effect.bounds.low),
                               figure_cell(c.effect.bounds.high), figure_cell(c.fisher_p), figure_cell(c.fisher_holm),
                               figure_cell(c.logrank_p), figure_cell(c.logrank_holm), boolean_cell(c.best),
                               boolean_cell(c.distinguishable), text_cell(task.has_best ? verdict(c) : "no success"),
                               text_cell(s.settings)};
                if (f == format::csv) print_csv_line(out, r);
                else print_json_line(out, keys, r);
                continue;
            }
            auto n = [](const std::string& t) { return number_cell(t); };
            auto fixed = [](double x, int d) { return std::isnan(x) ? std::string("?") : fixed_text(x, d); };
            // In the table "-" marks a figure that does not apply, such as the p-values of the
            // best, and "?" one that is unknown.
            const bool tested = task.has_best && !c.best;
            table.push_back({number_cell(v.goal), number_cell(v.error_level), number_cell(v.capacity),
                             number_cell(v.mutation), number_cell(v.crossover), number_cell(v.transcription),
                             count_cell(s.runs), count_cell(s.successes), n(fixed(s.ert, 2)),
                             n(fixed(s.ert_interval.low, 2) + ".." + fixed(s.ert_interval.high, 2)),
                             n(task.has_best ? fixed(c.effect.ratio, 3) : "-"),
                             n(tested ? fixed(c.effect.bounds.low, 3) + ".." + fixed(c.effect.bounds.high, 3) : "-"),
                             n(tested ? p_text(c.fisher_holm) : "-"), n(tested ? p_text(c.logrank_holm) : "-"),
                             text_cell(task.has_best ? verdict(c) : "no success")});
        }
    if (f != format::table) return;
    // With no rows no unit was set, and the lead-in is left out.
    if (unit)
        out << "Costs in " << unit_name(*unit) << (*unit == cost_unit::evaluations ? " (K x generations)" : "")
            << ".\nPer task (same goal and E): the best by ert; p-values Holm-corrected; 5 % level.\n";
    print_table(out, titles, table, {terminal_width, {}, {11, 9, 5, 4, 3, 0}});
}

std::string compare_section_html(const std::vector<setting_summary>& summaries) {
    const std::vector<task_comparison> tasks = compare_settings(summaries);
    std::ostringstream page;
    page << "<h2>Comparison</h2>\n<p>Settings are compared within a task, the same goal and error level. The "
            "setting of least ert is the best; every other is tested against it by Fisher's exact test on the "
            "successes and a log-rank test on the costs (misses censored at their budget), the p-values "
            "Holm-corrected within the task. Marked: the best (&#9733;) and the settings not told apart from it "
            "at the 5% level. The ratio is the setting's ert over the best's, with its 95% interval.</p>\n";
    for (const task_comparison& task : tasks) {
        page << "<h3>Goal " << html_escape(visible_text(task.goal)) << ", E " << html_escape(visible_text(task.error_level))
             << "</h3>\n";
        // Leaves the task before the table, so verdict and the marks below are used only where a
        // best setting exists.
        if (!task.has_best) {
            page << "<p>No setting of this task reached the goal.</p>\n";
            continue;
        }
        page << "<div class=\"scroll\"><table class=\"comparison\">\n<thead><tr><th scope=\"col\"></th>"
                "<th scope=\"col\">setting</th><th scope=\"col\">runs</th><th scope=\"col\">successes</th>"
                "<th scope=\"col\">ert</th><th scope=\"col\">ratio</th><th scope=\"col\">ratio 95%</th>"
                "<th scope=\"col\">Fisher p</th><th scope=\"col\">log-rank p</th><th scope=\"col\">verdict</th>"
                "</tr></thead>\n<tbody>\n";
        for (const comparison& c : task.rows) {
            const setting_summary& s = *c.setting;
            auto fixed = [](double x, int d) { return std::isnan(x) ? std::string("?") : fixed_text(x, d); };
            // The class, the mark and the verdict test best first and distinguishable second, so
            // the three agree in each row.
            page << "<tr class=\"" << (c.best ? "best" : c.distinguishable ? "differs" : "alike") << "\"><td>"
                 << (c.best ? "&#9733;" : c.distinguishable ? "" : "&#8776;") << "</td><td>"
                 << html_escape(visible_text(setting_label(s))) << "</td><td class=\"n\">" << s.runs
                 << "</td><td class=\"n\">" << s.successes << "</td><td class=\"n\">" << fixed(s.ert, 2)
                 << "</td><td class=\"n\">" << fixed(c.effect.ratio, 3) << "</td><td class=\"n\">"
                 << (c.best ? "" : fixed(c.effect.bounds.low, 3) + ".." + fixed(c.effect.bounds.high, 3))
                 << "</td><td class=\"n\">" << (c.best ? "" : p_text(c.fisher_holm)) << "</td><td class=\"n\">"
                 << (c.best ? "" : p_text(c.logrank_holm)) << "</td><td>" << verdict(c) << "</td></tr>\n";
        }
        page << "</tbody>\n</table></div>\n";
    }
    return page.str();
}

}  // namespace garesult
