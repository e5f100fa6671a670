#include "views/anytime_view.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "analysis/settings.hpp"
#include "reading/visible.hpp"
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
constexpr int kTextWidth = 64, kTextHeight = 16;

std::string figure(double v) { return chart_figure(v, 4); }

std::string percent_text(double v) { return figure(v) + "%"; }

std::string budget_text(double v) { return general_text(v, 10); }

std::vector<setting_summary> settings_of(const std::vector<anytime_setting>& by_setting) {
    std::vector<setting_summary> s;
    for (const anytime_setting& v : by_setting) s.push_back(v.setting);
    return s;
}

// The columns that name a setting in CSV: its values, then its text.
constexpr std::string_view kSettingColumns = "capacity,goal,error_level,mutation,crossover,transcription,settings";

std::string setting_csv(const setting_summary& s) {
    const reading::parameter_fields& f = s.values;
    std::string line;
    for (const std::string* v : {&f.capacity, &f.goal, &f.error_level, &f.mutation, &f.crossover, &f.transcription}) {
        line += csv_field(*v);
        line += ',';
    }
    return line + csv_field(s.settings);
}

std::string setting_json(const setting_summary& s, cost_unit unit) {
    const reading::parameter_fields& f = s.values;
    const char* keys[] = {"capacity", "goal", "error_level", "mutation", "crossover", "transcription"};
    const std::string* values[] = {&f.capacity, &f.goal, &f.error_level, &f.mutation, &f.crossover, &f.transcription};
    std::string out = "{";
    for (int i = 0; i < 6; ++i) out += "\"" + std::string(keys[i]) + "\":" + json_number(*values[i]) + ",";
    return out + "\"settings\":" + json_string(s.settings) + ",\"unit\":\"" + std::string(analysis::unit_name(unit)) +
           "\"";
}

// The runs a setting's figures are from, and those of its results: ',"runs":N,"results_runs":M'.
std::string runs_json(const anytime_setting& v) {
    return ",\"runs\":" + std::to_string(v.runs) + ",\"results_runs\":" + std::to_string(v.result_runs);
}

// A text chart of step curves over a log x axis: each column shows each curve's value
// there (the last point at or before it), marked with the curve's character.
struct text_curve {
    std::string label;
    std::vector<std::pair<double, double>> points;  // x ascending; y finite where drawn
};

void draw_steps_text(std::ostream& out, const std::vector<text_curve>& curves, bool log_y, const std::string& x_title,
                     const std::string& y_title) {
    double x_low = kInfinity, x_high = 0.0, y_low = kInfinity, y_high = -kInfinity;
    auto shown_y = [&](double y) { return log_y ? std::log10(y) : y; };
    for (const text_curve& c : curves)
        for (const auto& [x, y] : c.points) {
            if (!(x > 0) || !std::isfinite(x) || !std::isfinite(y) || (log_y && !(y > 0))) continue;
            x_low = std::min(x_low, x);
            x_high = std::max(x_high, x);
            y_low = std::min(y_low, shown_y(y));
            y_high = std::max(y_high, shown_y(y));
        }
    out << y_title << '\n';
    if (x_low > x_high) {
        out << "  (nothing to draw)\n";
        return;
    }
    if (!log_y) y_low = std::min(y_low, 0.0), y_high = std::max(y_high, 1.0);
    if (y_high - y_low < 1e-12) y_low -= 0.5, y_high += 0.5;
    const double lx = std::log10(x_low), hx = std::max(std::log10(x_high), lx + 1e-9);
    std::vector<std::string> grid(kTextHeight, std::string(kTextWidth, ' '));
    for (std::size_t c = 0; c < curves.size(); ++c) {
        const auto& points = curves[c].points;
        for (int col = 0; col < kTextWidth; ++col) {
            const double x = std::pow(10.0, lx + (hx - lx) * col / (kTextWidth - 1));
            if (points.empty() || x * (1 + 1e-9) < points.front().first || x > points.back().first * (1 + 1e-9))
                continue;
            auto after = std::upper_bound(points.begin(), points.end(), x * (1 + 1e-9),
                                          [](double v, const auto& p) { return v < p.first; });
            const double y = std::prev(after)->second;
            if (!std::isfinite(y) || (log_y && !(y > 0))) continue;
            const double f = (shown_y(y) - y_low) / (y_high - y_low);
            const auto row = static_cast<std::size_t>(
                std::clamp<long>(std::lround((1.0 - f) * (kTextHeight - 1)), 0, kTextHeight - 1));
            char& cell = grid[row][static_cast<std::size_t>(col)];
            cell = cell == ' ' || cell == curve_mark(c) ? curve_mark(c) : '*';
        }
    }
    auto y_label = [&](double level) { return log_y ? percent_text(std::pow(10.0, level)) : figure(level); };
    for (int r = 0; r < kTextHeight; ++r) {
        std::string label;
        if (r == 0) label = y_label(y_high);
        if (r == kTextHeight - 1) label = y_label(y_low);
        out << std::string(10 - std::min<std::size_t>(10, label.size()), ' ') << label << " |"
            << grid[static_cast<std::size_t>(r)] << '\n';
    }
    const std::string left = figure(x_low), right = figure(x_high);
    out << std::string(11, ' ') << '+' << std::string(kTextWidth, '-') << '\n'
        << std::string(12, ' ') << left
        << std::string(kTextWidth - std::min<std::size_t>(kTextWidth, left.size() + right.size()), ' ') << right << "  "
        << x_title << '\n';
    for (std::size_t c = 0; c < curves.size(); ++c)
        out << "  " << curve_mark(c) << "  " << reading::visible_text(curves[c].label) << '\n';
    if (curves.size() > 1) out << "  *  more than one curve\n";
}

}  // namespace

std::vector<std::string> anytime_labels(const std::vector<anytime_setting>& by_setting) {
    std::vector<std::string> labels = analysis::setting_labels(settings_of(by_setting));
    for (std::size_t i = 0; i < by_setting.size(); ++i)
        if (by_setting[i].result_runs > by_setting[i].runs)
            labels[i] += " (from " + std::to_string(by_setting[i].runs) + " of " +
                         std::to_string(by_setting[i].result_runs) + " runs)";
    return labels;
}

std::string budget_axis_title(cost_unit unit) {
    return std::string("budget (") + std::string(analysis::unit_name(unit)) + ", log scale)";
}

void draw_target_text(std::ostream& out, const std::vector<anytime_setting>& by_setting, cost_unit unit) {
    const std::vector<std::string> labels = anytime_labels(by_setting);
    std::vector<text_curve> curves;
    for (std::size_t i = 0; i < by_setting.size(); ++i) {
        text_curve c{labels[i],
                     {{by_setting[i].setting.population ? unit_scale(by_setting[i].setting, unit) : 1.0, 0.0}}};
        for (const auto& step : by_setting[i].ecdf) c.points.push_back(step);
        const double last = c.points.back().second;
        if (by_setting[i].budget > c.points.back().first) c.points.emplace_back(by_setting[i].budget, last);
        curves.push_back(std::move(c));
    }
    draw_steps_text(out, curves, false, budget_axis_title(unit),
                    "Fraction of (run, target) pairs reached by each budget (targets: per cent of the goal)");
}

void print_target_distribution(std::ostream& out, const std::vector<anytime_setting>& by_setting, cost_unit unit,
                               format f) {
    if (f == format::csv) {
        out << kSettingColumns << ",unit,runs,results_runs,targets,budget,fraction\r\n";
        for (const anytime_setting& v : by_setting)
            for (const auto& [cost, fraction] : v.ecdf)
                out << setting_csv(v.setting) << ',' << analysis::unit_name(unit) << ',' << v.runs << ','
                    << v.result_runs << ',' << v.targets.size() << ',' << csv_figure(cost) << ','
                    << csv_figure(fraction) << "\r\n";
        return;
    }
    if (f == format::json) {
        for (const anytime_setting& v : by_setting) {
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

void print_ert_per_target(std::ostream& out, const std::vector<anytime_setting>& by_setting, cost_unit unit, format f) {
    const std::vector<std::string> labels = anytime_labels(by_setting);
    if (f == format::csv) out << kSettingColumns << ",unit,target,runs,results_runs,reached,ert\r\n";
    if (f == format::table) {
        std::size_t width = 7;
        for (const std::string& l : labels) width = std::max(width, reading::visible_text(l).size());
        char head[160];
        std::snprintf(head, sizeof head, "%-*s  %10s  %6s  %7s  %14s\n", static_cast<int>(width), "setting", "target %",
                      "runs", "reached", "ert");
        out << head;
        for (std::size_t s = 0; s < by_setting.size(); ++s)
            for (const target_view& t : by_setting[s].per_target) {
                char line[512];
                std::snprintf(line, sizeof line, "%-*s  %10s  %6llu  %7llu  %14s\n", static_cast<int>(width),
                              reading::visible_text(labels[s]).c_str(), figure(t.target).c_str(),
                              static_cast<unsigned long long>(by_setting[s].runs),
                              static_cast<unsigned long long>(t.reached),
                              std::isinf(t.ert) ? "inf" : fixed_text(t.ert, 1).c_str());
                out << line;
            }
        out << "(ert in " << std::string(analysis::unit_name(unit)) << ")\n";
        return;
    }
    for (const anytime_setting& v : by_setting)
        for (const target_view& t : v.per_target) {
            if (f == format::csv) {
                out << setting_csv(v.setting) << ',' << analysis::unit_name(unit) << ',' << csv_figure(t.target) << ','
                    << v.runs << ',' << v.result_runs << ',' << t.reached << ',' << csv_figure(t.ert) << "\r\n";
            } else {
                std::string line = setting_json(v.setting, unit) + ",";
                append_json_figure(line, "target", t.target);
                line += runs_json(v) + ",\"reached\":" + std::to_string(t.reached) + ",";
                append_json_figure(line, "ert", t.ert);
                out << line << "}\n";
            }
        }
}

void draw_budget_text(std::ostream& out, const std::vector<anytime_setting>& by_setting, cost_unit unit) {
    const std::vector<std::string> labels = anytime_labels(by_setting);
    std::vector<text_curve> curves;
    for (std::size_t i = 0; i < by_setting.size(); ++i) {
        text_curve c{labels[i], {}};
        for (const budget_point& p : by_setting[i].curve) c.points.emplace_back(p.budget, p.median);
        curves.push_back(std::move(c));
    }
    draw_steps_text(out, curves, true, budget_axis_title(unit),
                    "Median best distance so far by each budget (per cent of the goal, log scale)");
}

void print_budget_curve(std::ostream& out, const std::vector<anytime_setting>& by_setting, cost_unit unit, format f) {
    if (f == format::table) {
        draw_budget_text(out, by_setting, unit);
        return;
    }
    if (f == format::csv) out << kSettingColumns << ",unit,runs,results_runs,budget,q1,median,q3\r\n";
    for (const anytime_setting& v : by_setting) {
        if (f == format::csv) {
            for (const budget_point& p : v.curve)
                out << setting_csv(v.setting) << ',' << analysis::unit_name(unit) << ',' << v.runs << ','
                    << v.result_runs << ',' << csv_figure(p.budget) << ',' << csv_figure(p.q1) << ','
                    << csv_figure(p.median) << ',' << csv_figure(p.q3) << "\r\n";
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
            line += '}';
        }
        out << line << "]}\n";
    }
}

void print_budget_table(std::ostream& out, const std::vector<anytime_setting>& by_setting, cost_unit unit, format f) {
    const std::vector<std::string> labels = anytime_labels(by_setting);
    if (f == format::csv) out << kSettingColumns << ",unit,runs,results_runs,budget,q1,median,q3,target,fraction\r\n";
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
                std::string below;
                for (std::size_t i = 0; i < v.targets.size(); ++i)
                    below += (i ? " " : "") + percent_text(v.targets[i]) + ":" + fixed_text(r.below[i], 2);
                char line[512];
                std::snprintf(line, sizeof line, "%-*s  %12s  %6llu  %10s  %10s  %10s  ", static_cast<int>(width),
                              reading::visible_text(labels[s]).c_str(), budget_text(r.at.budget).c_str(),
                              static_cast<unsigned long long>(v.runs), figure(r.at.q1).c_str(),
                              figure(r.at.median).c_str(), figure(r.at.q3).c_str());
                out << line << below << '\n';
            } else if (f == format::csv) {
                for (std::size_t i = 0; i < v.targets.size(); ++i)
                    out << setting_csv(v.setting) << ',' << analysis::unit_name(unit) << ',' << v.runs << ','
                        << v.result_runs << ',' << csv_figure(r.at.budget) << ',' << csv_figure(r.at.q1) << ','
                        << csv_figure(r.at.median)
                        << ',' << csv_figure(r.at.q3) << ',' << csv_figure(v.targets[i]) << ','
                        << csv_figure(r.below[i]) << "\r\n";
            } else {
                std::string line = setting_json(v.setting, unit) + runs_json(v) + ",";
                append_json_figure(line, "budget", r.at.budget);
                line += ',';
                append_json_figure(line, "q1", r.at.q1);
                line += ',';
                append_json_figure(line, "median", r.at.median);
                line += ',';
                append_json_figure(line, "q3", r.at.q3);
                line += ",\"within\":[";
                for (std::size_t i = 0; i < v.targets.size(); ++i)
                    line += std::string(i ? "," : "") + "{\"target\":" + round_trip_text(v.targets[i]) +
                            ",\"fraction\":" + round_trip_text(r.below[i]) + "}";
                out << line << "]}\n";
            }
        }
    }
    if (f == format::table)
        out << "(budget in " << std::string(analysis::unit_name(unit)) << "; distances in per cent of the goal)\n";
}

}  // namespace views
