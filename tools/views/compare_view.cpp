#include "views/compare_view.hpp"

#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>

#include "reading/visible.hpp"
#include "views/figure.hpp"
#include "views/text.hpp"

namespace views {

namespace {

// The settings' values but the task's (G and E), as "K=10 M=0.900 ...".
std::string setting_label(const analysis::setting_summary& s) {
    const reading::parameter_fields& v = s.values;
    std::string label;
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
    std::snprintf(text, sizeof text, p < 1e-4 ? "%.1e" : "%.4f", p);
    return text;
}

std::string verdict(const analysis::comparison& c) {
    return c.best ? "best" : c.distinguishable ? "differs" : "not distinguishable";
}

}  // namespace

void print_comparisons(std::ostream& out, const std::vector<analysis::task_comparison>& tasks, format f,
                       std::size_t terminal_width) {
    static const std::vector<std::string> keys = {
        "goal", "error_level", "capacity", "mutation", "crossover", "transcription", "runs", "successes", "unit",
        "ert", "ert_low", "ert_high", "ratio", "ratio_low", "ratio_high", "fisher_p", "fisher_p_holm",
        "logrank_p", "logrank_p_holm", "best", "distinguishable", "verdict", "settings"};
    static const std::vector<std::string> titles = {"goal", "E", "K", "M", "CI", "T", "runs", "succ", "ert",
                                                    "ert 95%", "ratio", "ratio 95%", "Fisher p", "log-rank p",
                                                    "verdict"};
    if (f == format::csv) print_csv_header(out, keys);
    std::vector<row> table;
    std::optional<analysis::cost_unit> unit;
    for (const analysis::task_comparison& task : tasks)
        for (const analysis::comparison& c : task.rows) {
            const analysis::setting_summary& s = *c.setting;
            const reading::parameter_fields& v = s.values;
            unit = s.unit;
            if (f != format::table) {
                const row r = {number_cell(v.goal), number_cell(v.error_level), number_cell(v.capacity),
                               number_cell(v.mutation), number_cell(v.crossover), number_cell(v.transcription),
                               count_cell(s.runs), count_cell(s.successes), text_cell(analysis::unit_name(s.unit)),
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
            const bool tested = task.has_best && !c.best;
            table.push_back({number_cell(v.goal), number_cell(v.error_level), number_cell(v.capacity),
                             number_cell(v.mutation), number_cell(v.crossover), number_cell(v.transcription),
                             count_cell(s.runs), count_cell(s.successes), n(table_figure(s.ert, 2)),
                             n(table_figure(s.ert_interval.low, 2) + ".." + table_figure(s.ert_interval.high, 2)),
                             n(task.has_best ? table_figure(c.effect.ratio, 3) : "-"),
                             n(tested ? table_figure(c.effect.bounds.low, 3) + ".." + table_figure(c.effect.bounds.high, 3) : "-"),
                             n(tested ? p_text(c.fisher_holm) : "-"), n(tested ? p_text(c.logrank_holm) : "-"),
                             text_cell(task.has_best ? verdict(c) : "no success")});
        }
    if (f != format::table) return;
    if (unit)
        out << "Costs in " << analysis::unit_name(*unit)
            << (*unit == analysis::cost_unit::evaluations ? " (K x generations)" : "")
            << ".\nPer task (same goal and E): the best by ert; p-values Holm-corrected; 5 % level.\n";
    print_table(out, titles, table, {terminal_width, {}, {11, 9, 5, 4, 3, 0}});
}

std::string compare_section_html(const std::vector<analysis::setting_summary>& summaries) {
    const std::vector<analysis::task_comparison> tasks = analysis::compare_settings(summaries);
    std::ostringstream page;
    page << "<h2>Comparison</h2>\n<p>Settings are compared within a task, the same goal and error level. The "
            "setting of least ert is the best; every other is tested against it by Fisher's exact test on the "
            "successes and a log-rank test on the costs (misses censored at their budget), the p-values "
            "Holm-corrected within the task. Marked: the best (&#9733;) and the settings not told apart from it "
            "at the 5% level. The ratio is the setting's ert over the best's, with its 95% interval.</p>\n";
    for (const analysis::task_comparison& task : tasks) {
        page << "<h3>Goal " << html_escape(reading::visible_text(task.goal)) << ", E "
             << html_escape(reading::visible_text(task.error_level)) << "</h3>\n";
        if (!task.has_best) {
            page << "<p>No setting of this task reached the goal.</p>\n";
            continue;
        }
        page << "<div class=\"scroll\"><table class=\"comparison\">\n<thead><tr><th scope=\"col\"></th>"
                "<th scope=\"col\">setting</th><th scope=\"col\">runs</th><th scope=\"col\">successes</th>"
                "<th scope=\"col\">ert</th><th scope=\"col\">ratio</th><th scope=\"col\">ratio 95%</th>"
                "<th scope=\"col\">Fisher p</th><th scope=\"col\">log-rank p</th><th scope=\"col\">verdict</th>"
                "</tr></thead>\n<tbody>\n";
        for (const analysis::comparison& c : task.rows) {
            const analysis::setting_summary& s = *c.setting;
            page << "<tr class=\"" << (c.best ? "best" : c.distinguishable ? "differs" : "alike") << "\"><td>"
                 << (c.best ? "&#9733;" : c.distinguishable ? "" : "&#8776;") << "</td><td>"
                 << html_escape(reading::visible_text(setting_label(s))) << "</td><td class=\"n\">" << s.runs
                 << "</td><td class=\"n\">" << s.successes << "</td><td class=\"n\">" << table_figure(s.ert, 2)
                 << "</td><td class=\"n\">" << table_figure(c.effect.ratio, 3) << "</td><td class=\"n\">"
                 << (c.best ? "" : table_figure(c.effect.bounds.low, 3) + ".." + table_figure(c.effect.bounds.high, 3))
                 << "</td><td class=\"n\">" << (c.best ? "" : p_text(c.fisher_holm)) << "</td><td class=\"n\">"
                 << (c.best ? "" : p_text(c.logrank_holm)) << "</td><td>" << verdict(c) << "</td></tr>\n";
        }
        page << "</tbody>\n</table></div>\n";
    }
    return page.str();
}

}  // namespace views
