/*
 * Writes one record per setting in the requested format. CSV and JSON Lines share one row of typed
 * cells, matched by position to a list of keys, and return before the table is begun. The table
 * path rounds its figures, collects the rows first because column widths depend on their content,
 * and hands them to print_table with the columns that may shrink or go on a narrow terminal.
 */
#include "views/summary_view.hpp"

#include <cmath>

#include "views/figure.hpp"
#include "views/table.hpp"

namespace views {

namespace {

std::string_view unit_explanation(analysis::cost_unit unit) {
    return unit == analysis::cost_unit::evaluations ? " (K x generations)" : "";
}

}  // namespace

void print_summaries(std::ostream& out, const std::vector<analysis::setting_summary>& summaries, format f,
                     std::size_t terminal_width) {
    // Keys and cells are paired by position alone, so a key added here needs its cell at the same
    // place in the row below, and the other way round.
    static const std::vector<std::string> keys = {
        "capacity", "goal", "error_level", "mutation", "crossover", "transcription", "runs", "successes",
        "success_rate", "success_rate_low", "success_rate_high", "unit", "ert", "ert_low", "ert_high", "cost_q1",
        "cost_median", "cost_q3", "mean_cost", "budget", "mean_fom", "experiments", "settings", "files",
        "source"};
    if (f != format::table) {
        if (f == format::csv) print_csv_header(out, keys);
        for (const analysis::setting_summary& s : summaries) {
            const reading::parameter_fields& v = s.values;
            const row r = {number_cell(v.capacity), number_cell(v.goal), number_cell(v.error_level),
                           number_cell(v.mutation), number_cell(v.crossover), number_cell(v.transcription),
                           count_cell(s.runs), count_cell(s.successes), figure_cell(s.success_rate),
                           figure_cell(s.success_interval.low), figure_cell(s.success_interval.high),
                           text_cell(analysis::unit_name(s.unit)), figure_cell(s.ert), figure_cell(s.ert_interval.low),
                           figure_cell(s.ert_interval.high), figure_cell(s.cost_q1), figure_cell(s.cost_median),
                           figure_cell(s.cost_q3), figure_cell(s.mean_cost), figure_cell(analysis::budget(s, s.unit)),
                           figure_cell(s.mean_fom), count_cell(s.runs), text_cell(s.settings),
                           count_cell(s.files), text_cell(s.source)};
            if (f == format::csv) print_csv_line(out, r);
            else print_json_line(out, keys, r);
        }
        return;
    }
    // The table: the figures, the intervals as low..high, and where the runs came from.
    static const std::vector<std::string> titles = {"K", "goal", "E", "M", "CI", "T", "runs", "succ", "rate",
                                                    "rate 95%", "ert", "ert 95%", "q1", "median", "q3",
                                                    "mean FOM", "source"};
    std::vector<row> table;
    for (const analysis::setting_summary& s : summaries) {
        const reading::parameter_fields& v = s.values;
        // A setting read from one file shows that file's source; otherwise the count stands in,
        // such as "3 files".
        const std::string source = s.files == 1 ? s.source : std::to_string(s.files) + " files";
        // Wraps text that is already formatted, even a "low..high" pair, as a number cell, so that
        // print_table aligns the column to the right.
        auto n = [](std::string t) { return number_cell(t); };
        table.push_back({number_cell(v.capacity), number_cell(v.goal), number_cell(v.error_level),
                         number_cell(v.mutation), number_cell(v.crossover), number_cell(v.transcription),
                         count_cell(s.runs), count_cell(s.successes), n(table_figure(s.success_rate, 3)),
                         n(table_figure(s.success_interval.low, 4) + ".." + table_figure(s.success_interval.high, 4)),
                         n(table_figure(s.ert, 2)),
                         n(table_figure(s.ert_interval.low, 2) + ".." + table_figure(s.ert_interval.high, 2)),
                         n(table_figure(s.cost_q1, 2)), n(table_figure(s.cost_median, 1)), n(table_figure(s.cost_q3, 2)),
                         n(table_figure(s.mean_fom, 3)), text_cell(source)});
    }
    // The unit is read from the first summary and stands for the whole table; front() needs the
    // check for an empty list.
    if (!summaries.empty())
        out << "Costs in " << analysis::unit_name(summaries.front().unit) << unit_explanation(summaries.front().unit)
            << '\n';
    // Source first, then the figures a reader can best spare.
    print_table(out, titles, table, {terminal_width, {16}, {16, 15, 12, 14, 7, 8, 1, 5, 4, 3}});
}

}  // namespace views
