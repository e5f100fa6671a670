/*
 * Turns finished task comparisons into output; the statistics arrive computed, and the code here
 * selects, formats and words them. The terminal path walks tasks and their rows once: CSV and JSON
 * Lines rows are written as they are met, while table rows are collected and printed after an
 * explanation, followed by one summary line per task. The HTML path builds a string with a
 * heading, the set of possible winners and a table for each task that has a best setting. Both
 * paths share the helpers for p-values, levels, runs needed and verdicts, so a change to one of
 * these shows in the terminal table and the report alike.
 */
#include "views/compare_view.hpp"

#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>

#include "analysis/settings.hpp"
#include "reading/visible.hpp"
#include "views/figure.hpp"
#include "views/text.hpp"

namespace views {

namespace {

// The settings' values but the task's (G and E), as "K=10 M=0.900": those that differ
// between the settings of the report (`shown`), or all four when none does.
std::string setting_label(const analysis::setting_summary& s, const std::vector<std::size_t>& shown) {
    // With `shown` = {0, 3}, a capacity of 10 and a mutation of 0.900 give "K=10 M=0.900"; the
    // blank goes in only once the label has text, so none leads or trails.
    std::string label;
    for (const std::size_t p : shown) {
        const std::string& value = analysis::parameter_value(s, p);
        if (!label.empty()) label += ' ';
        // A parameter without a value still appears, as "K=?", so that a setting which lacks it
        // can be told from one that has it.
        label += std::string(analysis::parameter_letter(p)) + "=" + (value.empty() ? "?" : value);
    }
    return label;
}

// The parameters that name a setting within its task: K, M, C and T where they differ.
std::vector<std::size_t> label_parameters(const std::vector<analysis::setting_summary>& summaries) {
    // The numbers are the parameter positions that parameter_value and parameter_letter take. Goal
    // and error level are left out because they define the task and stand in its heading.
    std::vector<std::size_t> shown;
    for (const std::size_t p : {0, 3, 4, 5})
        if (analysis::parameter_varies(summaries, p)) shown.push_back(p);
    // The fallback keeps labels from being empty when nothing varies, as with a single setting: it
    // is then named by all four parameters.
    return shown.empty() ? std::vector<std::size_t>{0, 3, 4, 5} : shown;
}

// Four decimals from 1e-4 upwards and an exponent below, since a small p would otherwise print as
// zero: 0.0312 gives "0.0312", but 0.00004 gives "4.0e-05" rather than "0.0000". NaN, a p-value
// that is not known, gives "?".
std::string p_text(double p) {
    if (std::isnan(p)) return "?";
    char text[32];
    std::snprintf(text, sizeof text, p < 1e-4 ? "%.1e" : "%.4f", p);
    return text;
}

// The task is asked first: without a best setting there is nothing to stand against, so every row
// reads "no success" whatever its `place` holds. A standing other than the three named falls to
// "unknown".
std::string verdict(const analysis::task_comparison& task, const analysis::comparison& c) {
    if (!task.has_best) return "no success";
    switch (c.place) {
        case statistics::standing::best: return "best";
        case statistics::standing::may_be_best: return "may be best";
        case statistics::standing::worse: return "worse";
        default: return "unknown";
    }
}

// The level of a task's ratio intervals as a percentage, "95%" or "99.286%".
std::string level_text(double level) { return general_text(100.0 * level, 5) + "%"; }

// The runs needed as a table shows them: a whole number, "inf" when no number of runs
// tells the two apart, "?" when not known.
std::string runs_text(double runs) { return table_figure(runs, 0); }

// The members of the set that may be the best of a task.
std::size_t set_size(const analysis::task_comparison& task) {
    std::size_t n = 0;
    for (const analysis::comparison& c : task.rows) n += c.may_be_best ? 1 : 0;
    return n;
}

// One line per task after the table: how many settings may be the best.
void print_sets(std::ostream& out, const std::vector<analysis::task_comparison>& tasks) {
    for (const analysis::task_comparison& task : tasks) {
        out << "G " << reading::visible_text(task.goal) << " E " << reading::visible_text(task.error_level) << ": ";
        if (!task.has_best) {
            out << "no setting reached the goal at a known cost.\n";
            continue;
        }
        // With eight settings of which three may be the best, the line ends "3 of 8 settings may
        // be the best; ratio intervals at 99.286%.", the level being 1 - 0.05 / 7.
        const std::size_t n = set_size(task);
        out << n << " of " << task.rows.size() << (task.rows.size() == 1 ? " setting" : " settings")
            << " may be the best; ratio intervals at " << level_text(task.level) << ".\n";
    }
}

}  // namespace

void print_comparisons(std::ostream& out, const std::vector<analysis::task_comparison>& tasks, format f,
                       std::size_t terminal_width) {
    // The order here must match the cells of `r` below, one key to one cell, because the CSV
    // header and the JSON names are paired with the cells by position. `titles` is tied in the
    // same way to the cells pushed into `table`.
    static const std::vector<std::string> keys = {
        "goal", "error_level", "capacity", "mutation", "crossover", "transcription", "runs", "successes", "unit",
        "ert", "ert_low", "ert_high", "ratio", "ratio_low", "ratio_high", "ratio_level", "fisher_p",
        "fisher_p_holm", "logrank_p", "logrank_p_holm", "best", "distinguishable", "may_be_best", "runs_needed",
        "verdict", "settings"};
    static const std::vector<std::string> titles = {"goal", "E", "K", "M", "CI", "T", "runs", "succ", "ert",
                                                    "ert 95%", "ratio", "ratio interval", "level", "Fisher p",
                                                    "log-rank p", "runs needed", "verdict"};
    // Written before the loop, so that CSV output has its header even when there are no rows.
    if (f == format::csv) print_csv_header(out, keys);
    std::vector<row> table;
    std::optional<analysis::cost_unit> unit;
    for (const analysis::task_comparison& task : tasks)
        for (const analysis::comparison& c : task.rows) {
            // The row only points to its summary, and the pointer is followed without a check: it
            // must be set, and the summaries must outlive this call.
            const analysis::setting_summary& s = *c.setting;
            const reading::parameter_fields& v = s.values;
            // Stays empty when no task has a row, which later leaves out both the explanation and
            // the summary lines.
            unit = s.unit;
            if (f != format::table) {
                // The machine formats carry more than the table: raw and Holm-corrected p-values
                // side by side, the three flags, and the ratio figures even for rows where the
                // table shows "-".
                const row r = {number_cell(v.goal), number_cell(v.error_level), number_cell(v.capacity),
                               number_cell(v.mutation), number_cell(v.crossover), number_cell(v.transcription),
                               count_cell(s.runs), count_cell(s.successes), text_cell(analysis::unit_name(s.unit)),
                               figure_cell(s.ert), figure_cell(s.ert_interval.low), figure_cell(s.ert_interval.high),
                               figure_cell(c.effect.ratio), figure_cell(c.effect.bounds.low),
                               figure_cell(c.effect.bounds.high), figure_cell(task.level), figure_cell(c.fisher_p),
                               figure_cell(c.fisher_holm), figure_cell(c.logrank_p), figure_cell(c.logrank_holm),
                               boolean_cell(c.best), boolean_cell(c.distinguishable), boolean_cell(c.may_be_best),
                               figure_cell(c.runs_needed), text_cell(verdict(task, c)), text_cell(s.settings)};
                if (f == format::csv) print_csv_line(out, r);
                else print_json_line(out, keys, r);
                continue;
            }
            // Composed texts such as "1.2..3.4" and the "-" placeholder go through number_cell
            // too, so they get the same kind of cell as the plain numbers.
            auto n = [](const std::string& t) { return number_cell(t); };
            // The best setting has no test against itself, so its interval and p-values show "-",
            // as do those of every row in a task without a best.
            const bool tested = task.has_best && !c.best;
            // Runs needed matter only while the question is open: a setting already told apart
            // from the best shows "-", and so does the best itself.
            const bool open = tested && c.may_be_best;
            table.push_back({number_cell(v.goal), number_cell(v.error_level), number_cell(v.capacity),
                             number_cell(v.mutation), number_cell(v.crossover), number_cell(v.transcription),
                             count_cell(s.runs), count_cell(s.successes), n(table_figure(s.ert, 2)),
                             n(table_figure(s.ert_interval.low, 2) + ".." + table_figure(s.ert_interval.high, 2)),
                             n(task.has_best ? table_figure(c.effect.ratio, 3) : "-"),
                             n(tested ? table_figure(c.effect.bounds.low, 3) + ".." + table_figure(c.effect.bounds.high, 3) : "-"),
                             n(task.has_best ? level_text(task.level) : "-"),
                             n(tested ? p_text(c.fisher_holm) : "-"), n(tested ? p_text(c.logrank_holm) : "-"),
                             n(open ? runs_text(c.runs_needed) : "-"), text_cell(verdict(task, c))});
        }
    // CSV and JSON Lines end here, so none of the prose below gets into output meant for other
    // programs.
    if (f != format::table) return;
    if (unit)
        out << "Costs in " << analysis::unit_name(*unit)
            << (*unit == analysis::cost_unit::evaluations ? " (K x generations)" : "")
            << ".\n"
               "Per task (same goal and E): the best by ert. A setting is worse when its ert\n"
               "ratio to the best has an interval (at the level shown: 1 - 0.05 / (m - 1) for\n"
               "the m settings of the task) above 1; the others may be the best. Fisher p and\n"
               "log-rank p, Holm-corrected, describe how the success rate and the costs differ.\n"
               "Runs needed: by each of a setting and the best, to tell their ratio apart with\n"
               "a chance of 80 %.\n";
    print_table(out, titles, table, {terminal_width, {}, {13, 14, 9, 12, 5, 4, 3, 0}});
    if (unit) print_sets(out, tasks);
}

std::string compare_section_html(const std::vector<analysis::setting_summary>& summaries,
                                 const std::vector<analysis::task_comparison>& tasks) {
    // Chosen once over all summaries, not per task, so labels have the same form throughout the
    // report: if K varies anywhere, every label shows K, even in a task where all settings share
    // it.
    const std::vector<std::size_t> shown = label_parameters(summaries);
    std::ostringstream page;
    page << "<h2>Comparison</h2>\n<p>Settings are compared within a task, the same goal and error level. The "
            "setting of least ert is the best (&#9733;). Every other is compared with it by the ratio of their "
            "erts: it is worse when the ratio's interval, at 1 &minus; 0.05 / (m &minus; 1) for the m settings "
            "of the task, lies above 1; otherwise it may be the best (&#8776;). The best and those not told "
            "apart from it form the set that may be the best. Fisher's exact test on the successes and a "
            "log-rank test on the costs (misses censored at their budget), Holm-corrected within the task, "
            "describe how a setting differs from the best. Runs needed: by each of a setting and the best to "
            "tell their present ratio apart with a chance of 80%.</p>\n";
    for (const analysis::task_comparison& task : tasks) {
        page << "<h3>Goal " << html_escape(task.goal) << ", E "
             << html_escape(task.error_level) << "</h3>\n";
        // Without a best there is no ratio to show, so the task gets a sentence in place of its
        // table. The code below relies on this and does not test `has_best` again.
        if (!task.has_best) {
            page << "<p>No setting of this task reached the goal.</p>\n";
            continue;
        }
        page << "<p>May be the best (ratio intervals at " << level_text(task.level) << "): ";
        bool first = true;
        for (const analysis::comparison& c : task.rows)
            if (c.may_be_best) {
                page << (first ? "" : ", ") << html_escape(setting_label(*c.setting, shown));
                first = false;
            }
        page << ".</p>\n";
        page << "<div class=\"box\"><table class=\"comparison fit\">\n<thead><tr><th scope=\"col\"></th>"
                "<th scope=\"col\">setting</th><th scope=\"col\">runs</th>"
                "<th scope=\"col\" data-drop=\"3\">successes</th><th scope=\"col\">ert</th>"
                "<th scope=\"col\">ratio</th><th scope=\"col\" data-drop=\"4\">ratio interval</th>"
                "<th scope=\"col\" data-drop=\"1\">Fisher p</th><th scope=\"col\" data-drop=\"1\">log-rank p</th>"
                "<th scope=\"col\" data-drop=\"2\">runs needed</th><th scope=\"col\">verdict</th></tr></thead>\n"
                "<tbody>\n";
        for (const analysis::comparison& c : task.rows) {
            const analysis::setting_summary& s = *c.setting;
            // Stands for `open` in the terminal table; the test for a best setting has already
            // been made above.
            const bool open = !c.best && c.may_be_best;
            // The order of the tests matters: `best` comes first so that the best setting keeps
            // its star even when its `may_be_best` flag is also set. A row with neither flag gets
            // no mark and is classed "worse" if distinguishable, otherwise "unknown". The best row
            // leaves its interval, p-values and runs needed blank, but its ratio is still printed.
            page << "<tr class=\"" << (c.best ? "best" : c.may_be_best ? "may-be-best" : c.distinguishable ? "worse" : "unknown")
                 << "\"><td class=\"mark\">" << (c.best ? "&#9733;" : c.may_be_best ? "&#8776;" : "") << "</td><td class=\"setting\">"
                 << html_escape(setting_label(s, shown)) << "</td><td class=\"n\">" << s.runs
                 << "</td><td class=\"n\">" << s.successes << "</td><td class=\"n\">" << table_figure(s.ert, 2)
                 << "</td><td class=\"n\">" << table_figure(c.effect.ratio, 3) << "</td><td class=\"n\">"
                 << (c.best ? "" : table_figure(c.effect.bounds.low, 3) + ".." + table_figure(c.effect.bounds.high, 3))
                 << "</td><td class=\"n\">" << (c.best ? "" : p_text(c.fisher_holm)) << "</td><td class=\"n\">"
                 << (c.best ? "" : p_text(c.logrank_holm)) << "</td><td class=\"n\">"
                 << (open ? runs_text(c.runs_needed) : "") << "</td><td class=\"verdict\">" << verdict(task, c) << "</td></tr>\n";
        }
        page << "</tbody>\n</table></div>\n";
    }
    return page.str();
}

}  // namespace views
