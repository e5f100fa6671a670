/*
 * Prints the anytime results as text tables and charts, CSV or JSON lines, and supplies the labels
 * and axis title that the gnuplot and SVG views use too. Each print function takes the format and
 * writes straight to the stream; the two chart views turn the settings into step curves and pass
 * them to one shared drawing routine. That routine finds the ranges first, then fills a grid of
 * characters column by column, and writes axes and key last. Labels, curves and precedence are
 * parallel lists in the order of the settings. CSV and JSON keep the raw figures, while the text
 * forms replace a quartile at the goal by a word or a row of its own.
 */
#include "views/anytime_view.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "analysis/settings.hpp"
#include "reading/visible.hpp"
#include "statistics/portable_math.hpp"
#include "views/figure.hpp"
#include "views/styles.hpp"
#include "views/text.hpp"
#include "views/text_chart.hpp"

namespace views {

namespace {

using analysis::anytime_setting;
using analysis::budget_point;
using analysis::budget_row;
using analysis::cost_unit;
using analysis::setting_summary;
using analysis::target_view;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Size of the plotting area in characters, without the axis labels and without the extra row for
// the goal.
constexpr int kTextWidth = 64, kTextHeight = 16;

std::string figure(double v) { return chart_figure(v, 4); }

std::string percent_text(double v) { return figure(v) + "%"; }

std::string budget_text(double v) { return general_text(v, 10); }

// Keeps the order, so that index i of the labels made from it belongs to by_setting[i].
std::vector<setting_summary> settings_of(const std::vector<anytime_setting>& by_setting) {
    std::vector<setting_summary> s;
    for (const anytime_setting& v : by_setting) s.push_back(v.setting);
    return s;
}

// The columns that name a setting in CSV: its values, then its text.
constexpr std::string_view kSettingColumns = "capacity,goal,error_level,mutation,crossover,transcription,settings";

// Writes the fields in the order of kSettingColumns; the two must be changed together, or the
// values would land under the wrong headings.
std::string setting_csv(const setting_summary& s) {
    const reading::parameter_fields& f = s.values;
    std::string line;
    for (const std::string* v : {&f.capacity, &f.goal, &f.error_level, &f.mutation, &f.crossover, &f.transcription}) {
        line += csv_field(*v);
        line += ',';
    }
    return line + csv_field(s.settings);
}

// Leaves the object open, without a closing brace or a trailing comma. The callers append further
// members, each group with its own leading comma, and close it themselves.
std::string setting_json(const setting_summary& s, cost_unit unit) {
    const reading::parameter_fields& f = s.values;
    const char* keys[] = {"capacity", "goal", "error_level", "mutation", "crossover", "transcription"};
    const std::string* values[] = {&f.capacity, &f.goal, &f.error_level, &f.mutation, &f.crossover, &f.transcription};
    std::string out = "{";
    // The bound must match the lengths of keys and values, which are paired by position.
    for (int i = 0; i < 6; ++i) out += "\"" + std::string(keys[i]) + "\":" + json_number(*values[i]) + ",";
    return out + "\"settings\":" + json_string(s.settings) + ",\"unit\":\"" + std::string(analysis::unit_name(unit)) +
           "\"";
}

// The runs a setting's figures are from, and those of its results: ',"runs":N,"results_runs":M'.
std::string runs_json(const anytime_setting& v) {
    return ",\"runs\":" + std::to_string(v.runs) + ",\"results_runs\":" + std::to_string(v.result_runs);
}

// A text chart of step curves over a log x axis: each column shows each curve's value
// there (the last point at or before it), marked with the curve's character; where
// curves meet, the one first in their precedence. A point that reached the goal is drawn
// on a row of its own below the distances.
struct text_point {
    double x = 0.0, y = 0.0;
    // When set, y is not read: the point widens only the x range and goes to the goal row.
    bool goal = false;
};
// One curve and its name in the key. A curve without points draws nothing but still has its line
// in the key, so marks stay tied to the index.
struct text_curve {
    std::string label;
    std::vector<text_point> points;  // x ascending; y finite where drawn
};

// How a chart is drawn, apart from its curves. precedence must have an entry for each curve,
// because the drawing indexes it by curve.
struct steps_chart {
    bool log_y = false;
    bool goal_row = false;  // a row for points that reached the goal
    std::string x_title, y_title;
    std::vector<std::size_t> precedence;  // per curve
    std::string precedence_reason;
};

// Works in two passes over the same points: the first finds the ranges, the second looks up each
// curve's value at each column. Both leave out the same undrawable points, so a value that is
// drawn lies within the range.
void draw_steps_text(std::ostream& out, const std::vector<text_curve>& curves, const steps_chart& chart) {
    double x_low = kInfinity, x_high = 0.0, y_low = kInfinity, y_high = -kInfinity;
    const bool log_y = chart.log_y;
    // Maps a value to the axis' own units. y_low and y_high are kept in these units from here on,
    // and the labels convert them back.
    auto shown_y = [&](double y) { return log_y ? statistics::portable::log10(y) : y; };
    bool any_goal = false;
    for (const text_curve& c : curves)
        for (const text_point& p : c.points) {
            // The x axis is logarithmic in each chart, so a budget of zero or less, infinity or
            // NaN can't be placed.
            if (!(p.x > 0) || !std::isfinite(p.x)) continue;
            if (p.goal) {
                any_goal = true;
                x_low = std::min(x_low, p.x);
                x_high = std::max(x_high, p.x);
                continue;
            }
            // On a log axis a distance of zero is left out too, unless its point is marked as at
            // the goal, which was handled above.
            if (!std::isfinite(p.y) || (log_y && !(p.y > 0))) continue;
            x_low = std::min(x_low, p.x);
            x_high = std::max(x_high, p.x);
            y_low = std::min(y_low, shown_y(p.y));
            y_high = std::max(y_high, shown_y(p.y));
        }
    out << chart.y_title << '\n';
    // Still true only if no point passed the tests. Returning here keeps the infinite start values
    // out of the logarithms below.
    if (x_low > x_high) {
        out << "  (nothing to draw)\n";
        return;
    }
    // The extra row needs both a chart that allows it and a point that uses it; otherwise the
    // chart keeps its 16 rows.
    const bool goal_row = chart.goal_row && any_goal;
    if (y_low > y_high) y_low = y_high = log_y ? 0.0 : 0.0;  // only points that reached the goal
    // A linear axis spans at least 0 to 1, so charts of fractions have the same scale and can be
    // compared by eye.
    if (!log_y) y_low = std::min(y_low, 0.0), y_high = std::max(y_high, 1.0);
    // A flat curve would make the height zero and the division for the row below undefined.
    if (y_high - y_low < 1e-12) y_low -= 0.5, y_high += 0.5;
    const double lx = statistics::portable::log10(x_low), hx = std::max(statistics::portable::log10(x_high), lx + 1e-9);
    const int rows = kTextHeight + (goal_row ? 1 : 0);
    mark_grid grid(static_cast<std::size_t>(rows), kTextWidth);
    for (std::size_t c = 0; c < curves.size(); ++c) {
        const auto& points = curves[c].points;
        for (int col = 0; col < kTextWidth; ++col) {
            // Column 0 stands for x_low and the last for x_high, evenly spaced in the logarithm.
            // From 100 to 10000, column 21 is at 2 + 2 * 21 / 63 = 2.667, a budget of about 464.
            const double x = statistics::portable::exp10(lx + (hx - lx) * col / (kTextWidth - 1));
            // A curve is not drawn before its first point or beyond its last. The tiny tolerance
            // makes up for rounding in the way through log10 and exp10, which could otherwise lose
            // the first or last column.
            if (points.empty() || x * (1 + 1e-9) < points.front().x || x > points.back().x * (1 + 1e-9)) continue;
            // Finds the first point after x, so the one before it holds the value at x; of several
            // points at one x the last counts. This needs points sorted by x. The test above
            // guarantees that the first point is not after x, so std::prev stays within the list.
            auto after = std::upper_bound(points.begin(), points.end(), x * (1 + 1e-9),
                                          [](double v, const text_point& p) { return v < p.x; });
            const text_point& p = *std::prev(after);
            long row = 0;
            if (p.goal) {
                if (!goal_row) continue;
                row = rows - 1;
            } else {
                if (!std::isfinite(p.y) || (log_y && !(p.y > 0))) continue;
                const double f = (shown_y(p.y) - y_low) / (y_high - y_low);
                // Row 0 is the top, hence 1 - f. With 16 rows, f = 1 gives row 0, f = 0 gives row
                // 15, and f = 0.5 gives 7.5, rounded to row 8. The clamp holds rounding errors
                // inside the distance rows, away from the goal row.
                row = std::clamp<long>(std::lround((1.0 - f) * (kTextHeight - 1)), 0, kTextHeight - 1);
            }
            // Passes the curve's precedence along, which settles whose mark stays where several
            // curves fall on one cell.
            grid.put(col, row, c, chart.precedence[c]);
        }
    }
    // Undoes shown_y for the label, so a log axis shows per cent rather than exponents.
    auto y_label = [&](double level) {
        return log_y ? percent_text(statistics::portable::exp10(level)) : figure(level);
    };
    // Only the top, the bottom and the goal row get a label. Row kTextHeight exists only when the
    // goal row was added.
    for (int r = 0; r < rows; ++r) {
        std::string label;
        if (r == 0) label = y_label(y_high);
        if (r == kTextHeight - 1) label = y_label(y_low);
        if (r == kTextHeight) label = "goal";
        // Pads labels to ten characters. The min keeps the unsigned subtraction from wrapping
        // round when a label is longer.
        out << std::string(10 - std::min<std::size_t>(10, label.size()), ' ') << label << " |"
            << grid.rows()[static_cast<std::size_t>(r)] << '\n';
    }
    const std::string left = figure(x_low), right = figure(x_high);
    out << std::string(11, ' ') << '+' << std::string(kTextWidth, '-') << '\n'
        << std::string(12, ' ') << left
        << std::string(kTextWidth - std::min<std::size_t>(kTextWidth, left.size() + right.size()), ' ') << right << "  "
        << chart.x_title << '\n';
    for (std::size_t c = 0; c < curves.size(); ++c)
        out << "  " << curve_mark(c) << "  " << reading::visible_text(curves[c].label) << '\n';
    if (goal_row) out << "  goal: the median run had reached the goal\n";
    print_meeting_note(out, chart.precedence, chart.precedence_reason);
}

}  // namespace

// Adds the coverage to the label of a setting for which some runs have no trajectory: 30 of 40
// runs give " (from 30 of 40 runs)". anytime_section_html searches for the start of that suffix,
// so its wording can't be changed here alone.
std::vector<std::string> anytime_labels(const std::vector<anytime_setting>& by_setting) {
    std::vector<std::string> labels = analysis::setting_labels(settings_of(by_setting));
    for (std::size_t i = 0; i < by_setting.size(); ++i)
        if (by_setting[i].result_runs > by_setting[i].runs)
            labels[i] += " (from " + std::to_string(by_setting[i].runs) + " of " +
                         std::to_string(by_setting[i].result_runs) + " runs)";
    return labels;
}

// The gnuplot scripts put this text between single quotes as it is, so it must not contain an
// apostrophe.
std::string budget_axis_title(cost_unit unit) {
    return std::string("budget (") + std::string(analysis::unit_name(unit)) + ", log scale)";
}

// Builds the same curve as the SVG figure: a start at fraction 0, the steps, and a plateau up to
// the budget.
void draw_target_text(std::ostream& out, const std::vector<anytime_setting>& by_setting, cost_unit unit) {
    const std::vector<std::string> labels = anytime_labels(by_setting);
    std::vector<text_curve> curves;
    for (std::size_t i = 0; i < by_setting.size(); ++i) {
        text_curve c{labels[i],
                     {{by_setting[i].setting.population ? unit_scale(by_setting[i].setting, unit) : 1.0, 0.0}}};
        for (const auto& [cost, fraction] : by_setting[i].ecdf) c.points.push_back({cost, fraction});
        // The start point makes sure there is a last point even for a setting that reached no
        // target, which is then drawn as a flat line at 0.
        const double last = c.points.back().y;
        if (by_setting[i].budget > c.points.back().x) c.points.push_back({by_setting[i].budget, last});
        curves.push_back(std::move(c));
    }
    // A linear y axis without a goal row, and higher scores first, since a larger fraction is
    // better.
    steps_chart chart{false, false, budget_axis_title(unit),
                      "Fraction of (run, target) pairs reached by each budget (targets: per cent of the goal)",
                      precedence_by(analysis::target_scores(by_setting), true),
                      "the higher curves over the budgets all share first"};
    draw_steps_text(out, curves, chart);
}

// The three formats differ in more than layout: CSV has a row per step, JSON a line per setting,
// and the table format is a drawn chart.
void print_target_distribution(std::ostream& out, const std::vector<anytime_setting>& by_setting, cost_unit unit,
                               format f) {
    if (f == format::csv) {
        out << kSettingColumns << ",unit,runs,results_runs,targets,budget,fraction\r\n";
        // A setting without steps writes no row at all here, whereas JSON still gives it a line
        // with an empty list. The budget column holds the cost of the step, not the setting's
        // whole budget.
        for (const anytime_setting& v : by_setting)
            for (const auto& [cost, fraction] : v.ecdf)
                out << setting_csv(v.setting) << ',' << analysis::unit_name(unit) << ',' << v.runs << ','
                    << v.result_runs << ',' << v.targets.size() << ',' << csv_figure(cost) << ','
                    << csv_figure(fraction) << "\r\n";
        return;
    }
    if (f == format::json) {
        for (const anytime_setting& v : by_setting) {
            // The comma is needed because append_json_figure is given only a name and a value; the
            // separators are written by the callers.
            std::string line = setting_json(v.setting, unit) + runs_json(v) + ",";
            append_json_figure(line, "budget", v.budget);
            line += ",\"targets\":[";
            for (std::size_t i = 0; i < v.targets.size(); ++i) line += (i ? "," : "") + round_trip_text(v.targets[i]);
            line += "],\"steps\":[";
            for (std::size_t i = 0; i < v.ecdf.size(); ++i)
                line += std::string(i ? "," : "") + "[" + round_trip_text(v.ecdf[i].first) + "," +
                        round_trip_text(v.ecdf[i].second) + "]";
            out << line << "]}\n";
        }
        return;
    }
    draw_target_text(out, by_setting, unit);
}

// The table is written and left early, so the loop at the end serves CSV and JSON only, with one
// record for each setting and target.
void print_ert_per_target(std::ostream& out, const std::vector<anytime_setting>& by_setting, cost_unit unit, format f) {
    const std::vector<std::string> labels = anytime_labels(by_setting);
    if (f == format::csv) out << kSettingColumns << ",unit,target,runs,results_runs,reached,ert,ert_low,ert_high\r\n";
    if (f == format::table) {
        // Seven is the length of the heading "setting"; longer labels widen the column. The width
        // is taken from the visible text, the same form that is printed.
        std::size_t width = 7;
        for (const std::string& l : labels) width = std::max(width, reading::visible_text(l).size());
        char head[200];
        std::snprintf(head, sizeof head, "%-*s  %10s  %6s  %7s  %14s  %24s\n", static_cast<int>(width), "setting",
                      "target %", "runs", "reached", "ert", "ert 95%");
        out << head;
        for (std::size_t s = 0; s < by_setting.size(); ++s)
            for (const target_view& t : by_setting[s].per_target) {
                char line[600];
                const std::string interval =
                    table_figure(t.ert_interval.low, 1) + ".." + table_figure(t.ert_interval.high, 1);
                // The casts match %llu whatever integer type the counts have on the platform. The
                // temporary strings behind c_str() live until the call has ended.
                std::snprintf(line, sizeof line, "%-*s  %10s  %6llu  %7llu  %14s  %24s\n", static_cast<int>(width),
                              reading::visible_text(labels[s]).c_str(), figure(t.target).c_str(),
                              static_cast<unsigned long long>(by_setting[s].runs),
                              static_cast<unsigned long long>(t.reached),
                              std::isinf(t.ert) ? "inf" : fixed_text(t.ert, 1).c_str(), interval.c_str());
                out << line;
            }
        out << "(ert in " << std::string(analysis::unit_name(unit)) << ", with its 95% interval)\n";
        return;
    }
    for (const anytime_setting& v : by_setting)
        for (const target_view& t : v.per_target) {
            if (f == format::csv) {
                out << setting_csv(v.setting) << ',' << analysis::unit_name(unit) << ',' << csv_figure(t.target) << ','
                    << v.runs << ',' << v.result_runs << ',' << t.reached << ',' << csv_figure(t.ert) << ','
                    << csv_figure(t.ert_interval.low) << ',' << csv_figure(t.ert_interval.high) << "\r\n";
            } else {
                // setting_json leaves the object open; it is closed only when the line is written,
                // after the last figure.
                std::string line = setting_json(v.setting, unit) + ",";
                append_json_figure(line, "target", t.target);
                line += runs_json(v) + ",\"reached\":" + std::to_string(t.reached) + ",";
                append_json_figure(line, "ert", t.ert);
                line += ',';
                append_json_figure(line, "ert_low", t.ert_interval.low);
                line += ',';
                append_json_figure(line, "ert_high", t.ert_interval.high);
                out << line << "}\n";
            }
        }
}

// Unlike the target chart, no start point is added, so a curve begins at its first budget and may
// be empty.
void draw_budget_text(std::ostream& out, const std::vector<anytime_setting>& by_setting, cost_unit unit) {
    const std::vector<std::string> labels = anytime_labels(by_setting);
    std::vector<text_curve> curves;
    for (std::size_t i = 0; i < by_setting.size(); ++i) {
        text_curve c{labels[i], {}};
        // The goal flag is asked for p = 0.5, matching the median that is drawn; with the p of
        // another quartile the curve would enter the goal row too early or too late.
        for (const budget_point& p : by_setting[i].curve)
            c.points.push_back({p.budget, p.median, analysis::goal_reached(p.reached, by_setting[i].runs, 0.5)});
        curves.push_back(std::move(c));
    }
    // A log axis with a goal row, and lower scores first, since a smaller distance is better.
    steps_chart chart{true, true, budget_axis_title(unit),
                      "Median best distance so far by each budget (per cent of the goal, log scale)",
                      precedence_by(analysis::budget_scores(by_setting), false),
                      "the lower curves over the budgets all share first"};
    draw_steps_text(out, curves, chart);
}

// The table format is a chart of the medians only; the quartiles appear in CSV and JSON.
void print_budget_curve(std::ostream& out, const std::vector<anytime_setting>& by_setting, cost_unit unit, format f) {
    if (f == format::table) {
        draw_budget_text(out, by_setting, unit);
        return;
    }
    if (f == format::csv) out << kSettingColumns << ",unit,runs,results_runs,budget,q1,median,q3,reached\r\n";
    for (const anytime_setting& v : by_setting) {
        // CSV repeats the setting's columns in a row per budget, while JSON collects all budgets
        // of a setting in one line.
        if (f == format::csv) {
            for (const budget_point& p : v.curve)
                out << setting_csv(v.setting) << ',' << analysis::unit_name(unit) << ',' << v.runs << ','
                    << v.result_runs << ',' << csv_figure(p.budget) << ',' << csv_figure(p.q1) << ','
                    << csv_figure(p.median) << ',' << csv_figure(p.q3) << ',' << p.reached << "\r\n";
            continue;
        }
        std::string line = setting_json(v.setting, unit) + runs_json(v) + ",\"points\":[";
        for (std::size_t i = 0; i < v.curve.size(); ++i) {
            line += i ? ",{" : "{";
            append_json_figure(line, "budget", v.curve[i].budget);
            line += ',';
            append_json_figure(line, "q1", v.curve[i].q1);
            line += ',';
            append_json_figure(line, "median", v.curve[i].median);
            line += ',';
            append_json_figure(line, "q3", v.curve[i].q3);
            line += ",\"reached\":" + std::to_string(v.curve[i].reached) + '}';
        }
        out << line << "]}\n";
    }
}

// One record per setting and budget in the table and in JSON, but one per target as well in CSV.
// Two settings with three budgets and four targets give 6 table rows or JSON lines and 24 CSV
// rows.
void print_budget_table(std::ostream& out, const std::vector<anytime_setting>& by_setting, cost_unit unit, format f) {
    const std::vector<std::string> labels = anytime_labels(by_setting);
    if (f == format::csv)
        out << kSettingColumns << ",unit,runs,results_runs,budget,q1,median,q3,reached,target,fraction\r\n";
    std::size_t width = 7;
    for (const std::string& l : labels) width = std::max(width, reading::visible_text(l).size());
    if (f == format::table) {
        char head[200];
        std::snprintf(head, sizeof head, "%-*s  %12s  %6s  %10s  %10s  %10s  %s\n", static_cast<int>(width), "setting",
                      "budget", "runs", "q1 %", "median %", "q3 %", "fraction of runs within each target");
        out << head;
    }
    for (std::size_t s = 0; s < by_setting.size(); ++s) {
        const anytime_setting& v = by_setting[s];
        for (const budget_row& r : v.table) {
            if (f == format::table) {
                // Pairs each target with the fraction at the same index, so r.below must have an
                // entry for each of v.targets.
                std::string below;
                for (std::size_t i = 0; i < v.targets.size(); ++i)
                    below += (i ? " " : "") + percent_text(v.targets[i]) + ":" + fixed_text(r.below[i], 2);
                char line[512];
                // A quartile that falls among the runs that reached the goal is no distance.
                auto quartile = [&](double q, double p) {
                    // Only the table replaces such a quartile by a word. CSV and JSON write the
                    // figure as it stands, next to the number of runs that reached the goal.
                    return analysis::goal_reached(r.at.reached, v.runs, p) ? std::string("goal") : figure(q);
                };
                std::snprintf(line, sizeof line, "%-*s  %12s  %6llu  %10s  %10s  %10s  ", static_cast<int>(width),
                              reading::visible_text(labels[s]).c_str(), budget_text(r.at.budget).c_str(),
                              static_cast<unsigned long long>(v.runs), quartile(r.at.q1, 0.25).c_str(),
                              quartile(r.at.median, 0.5).c_str(), quartile(r.at.q3, 0.75).c_str());
                // The list of targets is written outside the fixed buffer, so its length is not
                // bound by the buffer's size.
                out << line << below << '\n';
            } else if (f == format::csv) {
                // A setting without targets gives no CSV row, though its budgets still appear in
                // the table and in JSON.
                for (std::size_t i = 0; i < v.targets.size(); ++i)
                    out << setting_csv(v.setting) << ',' << analysis::unit_name(unit) << ',' << v.runs << ','
                        << v.result_runs << ',' << csv_figure(r.at.budget) << ',' << csv_figure(r.at.q1) << ','
                        << csv_figure(r.at.median) << ',' << csv_figure(r.at.q3) << ',' << r.at.reached << ','
                        << csv_figure(v.targets[i]) << ',' << csv_figure(r.below[i]) << "\r\n";
            } else {
                std::string line = setting_json(v.setting, unit) + runs_json(v) + ",";
                append_json_figure(line, "budget", r.at.budget);
                line += ',';
                append_json_figure(line, "q1", r.at.q1);
                line += ',';
                append_json_figure(line, "median", r.at.median);
                line += ',';
                append_json_figure(line, "q3", r.at.q3);
                line += ",\"reached\":" + std::to_string(r.at.reached) + ",\"within\":[";
                for (std::size_t i = 0; i < v.targets.size(); ++i)
                    line += std::string(i ? "," : "") + "{\"target\":" + round_trip_text(v.targets[i]) +
                            ",\"fraction\":" + round_trip_text(r.below[i]) + "}";
                out << line << "]}\n";
            }
        }
    }
    // The explanation goes only under the table, because an extra line would break the CSV and
    // JSON for programs that read them.
    if (f == format::table)
        out << "(budget in " << std::string(analysis::unit_name(unit))
            << "; distances in per cent of the goal; goal: the quartile's run had reached the goal)\n";
}

}  // namespace views
