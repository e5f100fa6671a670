/*
 * Turns the anytime results of a list of settings into three gnuplot scripts and one HTML section,
 * all returned as strings. Each script function writes a header, then one inline data block per
 * setting, named by its index, and gathers the plot command in a separate string that goes last,
 * because gnuplot must have read a block before a plot uses it. Labels and line styles go by the
 * same index, so the order of the settings ties block, key entry and style together. The HTML
 * section counts how many runs and settings have trajectories, then appends the three SVG figures.
 */
#include "views/anytime_charts.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/settings.hpp"
#include "reading/visible.hpp"
#include "views/anytime_figures.hpp"
#include "views/anytime_view.hpp"
#include "views/figure.hpp"
#include "views/styles.hpp"
#include "views/text.hpp"

namespace views {

namespace {

using analysis::anytime_setting;
using analysis::budget_point;
using analysis::cost_unit;
using analysis::target_view;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The terminal comes first, then the options for it. With noenhanced, gnuplot prints characters
// such as _ and ^ in labels as they are instead of reading them as markup.
std::string script_start(image_kind kind, const std::string& title) {
    return std::string(terminal_of(kind)) + "set termoption noenhanced\nset title " +
           gnuplot_quoted(reading::visible_text(title)) + "\nset key outside right top Left reverse\nset grid\n";
}

}  // namespace

std::string target_script(const std::vector<anytime_setting>& by_setting, cost_unit unit, image_kind kind) {
    const std::vector<std::string> labels = anytime_labels(by_setting);
    std::string script =
        script_start(kind, "Runtime distribution over targets: (run, target) pairs reached by each budget") +
        "set logscale x\nset xlabel '" + budget_axis_title(unit) +
        "'\nset ylabel 'fraction of (run, target) pairs reached'\nset yrange [0:1.02]\n";
    std::string plot;
    // These start values make x_high > x_low false when there are no settings, so no range is
    // written then.
    double x_low = kInfinity, x_high = 0.0;
    for (std::size_t i = 0; i < by_setting.size(); ++i) {
        const anytime_setting& v = by_setting[i];
        const double first = unit_scale(v.setting, unit);
        x_low = std::min(x_low, first);
        x_high = std::max({x_high, first, v.budget});
        // The curve starts at fraction 0, so that the first step is drawn as a rise. With
        // gnuplot's steps style a fraction holds until the next cost, which is what a cumulative
        // distribution means.
        std::string data = gnuplot_figure(first) + " 0\n";
        double last = 0.0;
        for (const auto& [cost, fraction] : v.ecdf) {
            data += gnuplot_figure(cost) + " " + gnuplot_figure(fraction) + "\n";
            last = fraction;
        }
        // Repeats the last fraction at the budget, so the plateau reaches the end of the runs.
        // With first 50, steps (100, 0.2) and (400, 0.5) and budget 1000, the rows are 50 0, 100
        // 0.2, 400 0.5 and 1000 0.5. The max keeps this row from lying left of the start when the
        // budget is below it.
        data += gnuplot_figure(std::max(v.budget, first)) + " " + gnuplot_figure(last) + "\n";
        const std::string block = "$t" + std::to_string(i);
        script += block + " << EOD\n" + data + "EOD\n";
        plot += (plot.empty() ? "plot " : ", ") + block + " with steps linewidth 2 " + gnuplot_line_style(i) +
                " title " +
                gnuplot_quoted(reading::visible_text(
                    labels[i] + (v.per_target.empty() || v.ecdf.empty() ? " (no target reached)" : "")));
    }
    // A range without width is left out, and gnuplot then picks its own.
    if (x_high > x_low) script += "set xrange [" + gnuplot_figure(x_low) + ":" + gnuplot_figure(x_high) + "]\n";
    // Plotting NaN keeps the script valid when there is no setting to plot.
    return script + (plot.empty() ? "plot NaN notitle" : plot) + "\n";
}

std::string ert_script(const std::vector<anytime_setting>& by_setting, cost_unit unit, image_kind kind) {
    const std::vector<std::string> labels = anytime_labels(by_setting);
    // The x axis is reversed with both ends left to gnuplot, so smaller and thus harder targets
    // stand further right.
    std::string script = script_start(kind, "ert per target (targets reached by no run are left out)") +
                         "set logscale xy\nset xrange [*:*] reverse\nset xlabel 'target (per cent of the goal, log "
                         "scale)'\nset ylabel 'ert (" +
                         std::string(analysis::unit_name(unit)) + ", log scale)'\n";
    std::string plot;
    for (std::size_t i = 0; i < by_setting.size(); ++i) {
        std::string data;
        // Stays false when every target has an infinite ert or there is none. The block then gets
        // a single NaN row instead of blank lines, so the plot command still has columns to read
        // and the setting keeps its entry in the key.
        bool any = false;
        for (const target_view& t : by_setting[i].per_target) {
            if (std::isinf(t.ert)) {
                data += "\n";  // the line breaks where a target was never reached
                continue;
            }
            data += gnuplot_figure(t.target) + " " + gnuplot_figure(t.ert) + "\n";
            any = true;
        }
        const std::string block = "$e" + std::to_string(i);
        script += block + " << EOD\n" + (any ? data : "NaN NaN\n") + "EOD\n";
        plot += (plot.empty() ? "plot " : ", ") + block + " with linespoints linewidth 2 " + gnuplot_style(i) +
                " title " + gnuplot_quoted(reading::visible_text(labels[i] + (any ? "" : " (no target reached)")));
    }
    return script + (plot.empty() ? "plot NaN notitle" : plot) + "\n";
}

std::string budget_script(const std::vector<anytime_setting>& by_setting, cost_unit unit, image_kind kind) {
    const std::vector<std::string> labels = anytime_labels(by_setting);
    double top = 0.0, bottom = kInfinity, x_low = kInfinity, x_high = 0.0;
    for (const anytime_setting& v : by_setting)
        for (const budget_point& p : v.curve) {
            // The x range takes in each point of the curves, while the y range below takes only
            // finite positive quartiles, since a log axis has no place for zero or infinity.
            x_low = std::min(x_low, p.budget);
            x_high = std::max(x_high, p.budget);
            for (double y : {p.q1, p.median, p.q3})
                if (std::isfinite(y) && y > 0) top = std::max(top, y), bottom = std::min(bottom, y);
        }
    // The level lies above the y range set below: with a top of 40 it is 80 while the axis ends at
    // 60, so the band runs out through the top of the frame.
    const double ceiling = top > 0 ? top * 2 : 1.0;  // where a quartile not known yet is drawn
    std::string script = script_start(kind, "Best distance so far: median of the runs, quartiles as a band") +
                         "set logscale xy\nset xlabel '" + budget_axis_title(unit) +
                         "'\nset ylabel 'best distance so far (per cent of the goal, log scale)'\n"
                         "set style fill transparent solid 0.15 noborder\n";
    if (x_high > x_low) script += "set xrange [" + gnuplot_figure(x_low) + ":" + gnuplot_figure(x_high) + "]\n";
    // The margins are factors because the axis is logarithmic. When all drawable values are equal
    // no range is written.
    if (top > bottom) script += "set yrange [" + gnuplot_figure(bottom / 1.5) + ":" + gnuplot_figure(top * 1.5) + "]\n";
    std::string bands, lines;
    for (std::size_t i = 0; i < by_setting.size(); ++i) {
        std::string data;
        for (const budget_point& p : by_setting[i].curve) {
            // A point whose median is infinite, NaN or not positive has no place on the log axis,
            // so the whole row is dropped, its band included.
            if (!std::isfinite(p.median) || !(p.median > 0)) continue;
            // Without a drawable lower quartile the band starts at the median, which keeps the
            // upper half of the band visible.
            const double low = std::isfinite(p.q1) && p.q1 > 0 ? p.q1 : p.median;
            data += gnuplot_figure(p.budget) + " " + gnuplot_figure(low) + " " + gnuplot_figure(p.median) + " " +
                    gnuplot_figure(std::isfinite(p.q3) ? p.q3 : ceiling) + "\n";
        }
        const std::string block = "$b" + std::to_string(i);
        script += block + " << EOD\n" + (data.empty() ? "NaN NaN NaN NaN\n" : data) + "EOD\n";
        // Columns 1, 2 and 4 are the budget and the band's two edges; column 3 is the median, used
        // by the lines. All bands go before all lines in the plot command, so that no band covers
        // a median.
        bands += (bands.empty() ? "" : ", ") + block + " using 1:2:4 with filledcurves linecolor rgb '" +
                 style_of(i).colour + "' notitle";
        lines += ", " + block + " using 1:3 with lines linewidth 2 " + gnuplot_line_style(i) + " title " +
                 gnuplot_quoted(reading::visible_text(labels[i]));
    }
    if (bands.empty()) return script + "plot NaN notitle\n";
    return script + "plot " + bands + lines + "\n";
}

std::string anytime_section_html(const std::vector<anytime_setting>& by_setting,
                                 const std::vector<analysis::uncovered_setting>& uncovered, cost_unit unit) {
    // Without any covered setting the whole section is left out, heading included, even when there
    // are uncovered settings.
    if (by_setting.empty()) return {};
    std::string page = "<h2 id=\"anytime\">Anytime views</h2>\n<p>From the trajectories of ";
    std::uint64_t runs = 0, result_runs = 0;
    for (const anytime_setting& v : by_setting) runs += v.runs, result_runs += v.result_runs;
    // Uncovered settings add to the results' runs but not to the covered ones. Two settings with
    // 50 of 50 and 30 of 40 runs and an uncovered one with 10 give "80 of 100 runs of 2 of 3
    // settings".
    for (const analysis::uncovered_setting& u : uncovered) result_runs += u.runs;
    const std::size_t settings = by_setting.size() + uncovered.size();
    page += std::to_string(runs) + (result_runs > runs ? " of " + std::to_string(result_runs) : std::string()) +
            " runs of " + std::to_string(by_setting.size()) +
            (uncovered.empty() ? std::string() : " of " + std::to_string(settings)) +
            (settings == 1 ? " setting" : " settings");
    if (result_runs > runs) {
        page += " (the other runs have no trajectory: ";
        std::string partial;
        // Partly covered settings are recognised by the suffix that anytime_labels adds, so the
        // text searched for here must stay in step with it.
        for (const std::string& label : anytime_labels(by_setting))
            if (label.find(" (from ") != std::string::npos) partial += (partial.empty() ? "" : "; ") + label;
        for (const analysis::uncovered_setting& u : uncovered)
            partial += (partial.empty() ? "" : "; ") + u.settings + " (none of " + std::to_string(u.runs) + " runs)";
        page += html_escape(partial) + ")";
    }
    page += ". Fixed target: the fraction of (run, target) pairs reached by each budget, and the ert per target "
            "with its 95% interval. Fixed budget: the best distance so far, the median of the runs with their "
            "quartiles as bands. Budgets in " +
            std::string(analysis::unit_name(unit)) + ".</p>\n";
    return page + target_figure(by_setting, unit) + ert_figure(by_setting, unit) + budget_figure(by_setting, unit);
}

}  // namespace views
