/*
 * Builds the report's three SVG figures, each as HTML text from one chart with one panel. Each
 * function first fixes the axis ranges from the data, because positions in the panel depend on
 * them, then adds lines, points, bars or bands setting by setting, and last the key and the notes.
 * A setting's index selects its label, rank and series throughout. Ranks from the score functions
 * decide whose intervals or bands are shown at first, and only those stretch the axes. All budget,
 * target, ert and distance axes are logarithmic, so values that are zero or infinite get a strip,
 * the frame's edge or a gap instead.
 */
#include "views/anytime_figures.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "statistics/portable_math.hpp"
#include "views/anytime_view.hpp"
#include "views/figure.hpp"
#include "views/report_charts.hpp"
#include "views/svg_chart.hpp"
#include "views/text_chart.hpp"

namespace views {

namespace {

using analysis::anytime_setting;
using analysis::budget_point;
using analysis::cost_unit;
using analysis::target_view;

constexpr double kLeft = 84, kRight = 16;
// ert_figure also converts gaps between targets to chart units with this width, so it must be the
// width given to the panel.
constexpr double kPlotWidth = kChartWidth - kLeft - kRight;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string cost_text(double v) { return general_text(v, 6); }
std::string percent_text(double v) { return chart_figure(v, 4) + "%"; }
std::string unit_text(cost_unit unit) { return std::string(analysis::unit_name(unit)); }

// The budgets of the curves, from the first generation's to the largest, with room at both ends.
std::pair<double, double> budget_range(const std::vector<anytime_setting>& by_setting, cost_unit unit) {
    // The low end is the smallest of the settings' starting costs and their curves' first budgets.
    // A setting without a population counts as starting at 1, as it does in target_figure.
    double low = HUGE_VAL, high = 0.0;
    for (const anytime_setting& v : by_setting) {
        const double first = v.setting.population ? unit_scale(v.setting, unit) : 1.0;
        if (std::isfinite(first) && first > 0) low = std::min(low, first);
        if (std::isfinite(v.budget)) high = std::max(high, v.budget);
        if (!v.curve.empty()) low = std::min(low, v.curve.front().budget);
    }
    if (!std::isfinite(low)) low = 1.0;
    // Keeps the axis at least a factor of ten wide, even with no or very small budgets. With low
    // 100 and high 500 the high end becomes 1000, and the margins make the range about 89.3 to
    // 1120.
    high = std::max(high, low * 10);
    return {low / 1.12, high * 1.12};
}

}  // namespace

std::string target_figure(const std::vector<anytime_setting>& by_setting, cost_unit unit) {
    const std::vector<std::string> labels = anytime_labels(by_setting);
    const auto [x_low, x_high] = budget_range(by_setting, unit);
    svg_chart chart("anytime-targets", 390);
    const std::size_t panel = chart.add_panel({true, x_low, x_high, false, budget_axis_title(unit), false, {}},
                                              {false, -0.02, 1.03, false, "fraction of (run, target) pairs reached",
                                               true, {}},
                                              kLeft, 32, kPlotWidth, 290);
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < by_setting.size(); ++i) {
        const anytime_setting& v = by_setting[i];
        const bool none = v.ecdf.empty();
        keys.push_back(labels[i] + (none ? " (no target reached)" : ""));
        const double first = v.setting.population ? unit_scale(v.setting, unit) : 1.0;
        // The curve starts at fraction 0; a starting cost that isn't finite is replaced by the
        // left edge of the axis. This point also guarantees that points.back() below exists when
        // the ecdf is empty.
        std::vector<std::pair<double, double>> points = {{std::isfinite(first) ? first : x_low, 0.0}};
        for (const auto& step : v.ecdf) points.push_back(step);
        const double last = points.back().second;
        // Extends the plateau to the budget. A budget at or before the last step adds nothing, so
        // x doesn't run backwards.
        if (v.budget > points.back().first) points.emplace_back(v.budget, last);
        chart.line(panel, i, points, true);
        // The indexes refer to the ecdf, not to points, so the added start and end of the curve
        // get no hover text here; the end has its own dot below.
        for (const std::size_t p : hover_points(v.ecdf.size())) {
            const auto& [cost, fraction] = v.ecdf[p];
            chart.point(panel, i, cost, chart.y_of(panel, fraction),
                        labels[i] + ": " + fixed_text(fraction, 3) + " of the (run, target) pairs reached by " +
                            cost_text(cost) + " " + unit_text(unit),
                        false);
        }
        chart.point(panel, i, points.back().first, chart.y_of(panel, last),
                    labels[i] + ": budget " + cost_text(points.back().first) + " " + unit_text(unit) + "; " +
                        fixed_text(last, 3) + " of the (run, target) pairs reached",
                    true);
    }
    chart.set_keys(keys);
    return chart.html("Runtime distribution over the targets: for each setting, the fraction of (run, target) pairs "
                      "in which the run had come within the target by each budget, in " +
                      unit_text(unit) + "; a dot ends each curve at its budget.");
}

std::string ert_figure(const std::vector<anytime_setting>& by_setting, cost_unit unit) {
    const std::vector<std::string> labels = anytime_labels(by_setting);
    double t_low = HUGE_VAL, t_high = 0.0, e_low = HUGE_VAL, e_high = 0.0;
    bool unreached = false;
    // Widens the ert range by one value, ignoring what a log axis can't hold.
    auto take = [&](double v) {
        if (std::isfinite(v) && v > 0) e_low = std::min(e_low, v), e_high = std::max(e_high, v);
    };
    // The range holds the erts and the bars drawn at first.
    const std::vector<std::size_t> rank = precedence_by(analysis::target_scores(by_setting), true);
    // All finite erts count towards the range, but interval ends only for the settings ranked
    // among the first kBandedSettings, so that a wide hidden bar doesn't squeeze the visible ones.
    // For a target not reached, only the lower bound counts, as its bar runs on to the strip.
    for (std::size_t i = 0; i < by_setting.size(); ++i)
        for (const target_view& t : by_setting[i].per_target) {
            t_low = std::min(t_low, t.target);
            t_high = std::max(t_high, t.target);
            take(t.ert);
            if (rank[i] < kBandedSettings) take(t.ert_interval.low);
            if (rank[i] < kBandedSettings && std::isfinite(t.ert)) take(t.ert_interval.high);
            unreached = unreached || std::isinf(t.ert);
        }
    // Without targets the axis falls back to 1 to 100, which keeps the logarithms and divisions
    // below finite.
    if (!std::isfinite(t_low)) t_low = 1.0, t_high = 100.0;
    // Widens a range that is too narrow, above all that of a single target: 5 alone gives 2.5 to
    // 10.
    if (t_high < t_low * 2) t_low /= 2, t_high *= 2;
    // No positive finite ert or bound was found, so any positive range will do for the axis.
    if (!std::isfinite(e_low)) e_low = 1.0, e_high = 10.0;
    if (e_high < e_low * 1.5) e_low /= 2, e_high *= 2;
    // The bars of all settings at one target take at most a fifth of the closest gap.
    std::vector<double> all_targets;
    for (const anytime_setting& v : by_setting)
        for (const target_view& t : v.per_target) all_targets.push_back(statistics::portable::log10(t.target));
    std::sort(all_targets.begin(), all_targets.end());
    // Starts as the full width of the axis in log units, with the same margins as the panel, and
    // shrinks below to the closest pair of targets. span keeps the full width for converting to
    // chart units.
    double gap = statistics::portable::log10(t_high * 1.25) - statistics::portable::log10(t_low / 1.25);
    const double span = gap;
    // Settings usually share targets, so equal neighbours are skipped; one of them would make the
    // gap zero and put all bars on top of each other.
    for (std::size_t i = 1; i < all_targets.size(); ++i)
        if (all_targets[i] > all_targets[i - 1]) gap = std::min(gap, all_targets[i] - all_targets[i - 1]);
    const double n = static_cast<double>(by_setting.size());
    // Distance between neighbouring settings at one target. Five settings with a closest gap of
    // 100 units get 0.2 * 100 / 4 = 5, so their bars spread over 20 units. The cap of 6 holds bars
    // together where targets lie far apart, and a single setting avoids the division by n - 1 = 0.
    const double step = n > 1 ? std::min(0.2 * gap / span * kPlotWidth / (n - 1), 6.0) : 0.0;
    // Centres the group on the target: three settings are moved by -step, 0 and +step. The limits
    // passed here must equal those of the panel's x axis, or the points would drift off their
    // targets.
    auto at = [&](double target, std::size_t i) {
        return shifted(target, step * (static_cast<double>(i) - (n - 1) / 2), kPlotWidth, true, t_low / 1.25,
                       t_high * 1.25);
    };
    svg_chart chart("anytime-ert", 416);
    const std::size_t panel = chart.add_panel(
        {true, t_low / 1.25, t_high * 1.25, true, "target (per cent of the goal, log scale; harder to the right)",
         false, {}},
        {true, e_low / 1.3, e_high * 1.3, false, "ert (" + unit_text(unit) + ", log scale)", false, {}}, kLeft, 60,
        kPlotWidth, 290, unreached ? chart_strip{true, "not reached"} : chart_strip{true, ""});
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < by_setting.size(); ++i) {
        const anytime_setting& v = by_setting[i];
        keys.push_back(labels[i]);
        // Bars of the lower ranked settings are still added, only marked hidden, so that the
        // page's script can show them later.
        const detail kind = rank[i] < kBandedSettings ? detail::shown : detail::hidden;
        std::vector<std::pair<double, double>> line;
        for (const target_view& t : v.per_target) {
            const double x = at(t.target, i);
            const std::string runs = std::to_string(t.reached) + " of " + std::to_string(v.runs) + " runs reached it";
            if (std::isinf(t.ert)) {
                line.emplace_back(x, kNaN);  // the line breaks where no run reached a target
                // A bound of zero has no place on the log axis, so the bar is left out then; the
                // triangle in the strip is drawn either way.
                if (std::isfinite(t.ert_interval.low) && t.ert_interval.low > 0)
                    chart.error_bar(panel, i, x, t.ert_interval.low, HUGE_VAL, kind);
                chart.point(panel, i, x, chart.strip_y(panel),
                            labels[i] + ": target " + percent_text(t.target) + ": no run reached it; ert at least " +
                                fixed_text(t.ert_interval.low, 1) + " " + unit_text(unit),
                            true, point_shape::open_triangle);
                continue;
            }
            // The line uses the shifted x, so it passes through the setting's own points rather
            // than the exact target.
            line.emplace_back(x, t.ert);
            chart.error_bar(panel, i, x, t.ert_interval.low, t.ert_interval.high, kind);
            chart.point(panel, i, x, chart.y_of(panel, t.ert),
                        labels[i] + ": target " + percent_text(t.target) + ": ert " + fixed_text(t.ert, 1) + " " +
                            unit_text(unit) + " (" + fixed_text(t.ert_interval.low, 1) + ".." +
                            fixed_text(t.ert_interval.high, 1) + " at 95%), " + runs,
                        true);
        }
        chart.line(panel, i, line, false);
    }
    chart.set_keys(keys);
    // With no more settings than the limit every bar is shown, and the note would tell nothing.
    if (by_setting.size() > kBandedSettings)
        chart.add_note("Bars: the intervals of the best " + std::to_string(kBandedSettings) +
                       " settings (the most (run, target) pairs reached over the budgets all share), or of every "
                       "setting shown when " + std::to_string(kBandedSettings) + " or fewer are.");
    if (unreached)
        chart.add_note("&#9651; in the top strip: no run reached the target (an infinite ert); its bar, the lower "
                       "bound of the ert, runs up to it.");
    return chart.html("ert per target: the cost of all runs until they came within the target or stopped, divided "
                      "by the runs that came within it, in " +
                      unit_text(unit) + ", with its 95% interval as a bar; the targets grow harder to the right.");
}

namespace {

// Where a quartile of a budget point stands: in the strip when its run had reached the
// goal, at the top of the frame before any run has a distance.
double quartile_y(const svg_chart& chart, std::size_t panel, double q, std::uint64_t reached, std::uint64_t runs,
                  double p) {
    // The goal test must come first, because a quartile that falls among runs at the goal is not a
    // distance, whatever q holds. After that, infinity means that too few runs have a distance
    // yet, and a q that is not positive or is NaN becomes a gap.
    if (analysis::goal_reached(reached, runs, p)) return chart.strip_y(panel);
    if (std::isinf(q)) return chart.frame_top(panel);
    return q > 0 ? chart.y_of(panel, q) : kNaN;
}

// Tests in the same order as quartile_y, so that the hover text agrees with where the point is
// drawn.
std::string quartile_text(double q, std::uint64_t reached, std::uint64_t runs, double p) {
    if (analysis::goal_reached(reached, runs, p)) return "at the goal";
    return std::isinf(q) ? std::string("no distance yet") : percent_text(q);
}

}  // namespace

std::string budget_figure(const std::vector<anytime_setting>& by_setting, cost_unit unit) {
    const std::vector<std::string> labels = anytime_labels(by_setting);
    const auto [x_low, x_high] = budget_range(by_setting, unit);
    // The bands of the best few only: more overlapping bands would hide each other.
    const std::vector<std::size_t> rank = precedence_by(analysis::budget_scores(by_setting), false);
    // The range holds the medians and the bands drawn at first.
    double top = 0.0, bottom = HUGE_VAL;
    // Decides whether the strip is labelled and whether the note explains it.
    bool at_goal = false;
    for (std::size_t i = 0; i < by_setting.size(); ++i)
        for (const budget_point& p : by_setting[i].curve) {
            const double qs[] = {p.q1, p.median, p.q3}, ps[] = {0.25, 0.5, 0.75};
            for (int k = 0; k < 3; ++k) {
                // Tested before the rank, so a quartile at the goal counts even when its setting's
                // band starts hidden. It adds nothing to the range, since it is drawn in the
                // strip.
                if (analysis::goal_reached(p.reached, by_setting[i].runs, ps[k])) {
                    at_goal = true;
                    continue;
                }
                // The median (k == 1) of each setting counts, but the outer quartiles only where
                // the band is drawn at first.
                if (k != 1 && rank[i] >= kBandedSettings) continue;
                if (std::isfinite(qs[k]) && qs[k] > 0) top = std::max(top, qs[k]), bottom = std::min(bottom, qs[k]);
            }
        }
    // Fallback when no quartile is a positive distance, for example when all are at the goal.
    if (!(top > 0)) top = 100.0, bottom = 1.0;
    // Keeps at least a factor of two between the ends. A single distance of 40 gives 20 to 80,
    // which the panel's margins widen to about 28.6 / 2 = 14.3 and 112.
    if (top < bottom * 2) top *= 2, bottom /= 2;
    svg_chart chart("anytime-budget", 416);
    const std::size_t panel = chart.add_panel(
        {true, x_low, x_high, false, budget_axis_title(unit), false, {}},
        {true, bottom / 1.4, top * 1.4, false, "best distance so far (per cent of the goal, log scale)", false, {}},
        kLeft, 32,
        kPlotWidth, 290, at_goal ? chart_strip{false, "at the goal"} : chart_strip{false, ""});
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < by_setting.size(); ++i) {
        const anytime_setting& v = by_setting[i];
        keys.push_back(labels[i]);
        std::vector<std::pair<double, double>> median, upper, lower;
        for (const budget_point& p : v.curve) {
            const double y = quartile_y(chart, panel, p.median, p.reached, v.runs, 0.5);
            // A NaN is added on purpose, as it breaks the median's line at this budget. The band
            // and the hover point are skipped there, so upper and lower keep the same budgets in
            // the same order.
            median.emplace_back(p.budget, y);
            if (std::isnan(y)) continue;
            // The two edges may stand in different places: the upper at the top of the frame while
            // some runs have no distance yet, the lower already in the strip when a quarter of the
            // runs are at the goal.
            upper.emplace_back(p.budget, quartile_y(chart, panel, p.q3, p.reached, v.runs, 0.75));
            lower.emplace_back(p.budget, quartile_y(chart, panel, p.q1, p.reached, v.runs, 0.25));
            chart.point(panel, i, p.budget, y,
                        labels[i] + ": by " + cost_text(p.budget) + " " + unit_text(unit) + ", median " +
                            quartile_text(p.median, p.reached, v.runs, 0.5) + " (quartiles " +
                            quartile_text(p.q1, p.reached, v.runs, 0.25) + " and " +
                            quartile_text(p.q3, p.reached, v.runs, 0.75) + "); " + std::to_string(p.reached) +
                            " of " + std::to_string(v.runs) + " runs at the goal",
                        false);
        }
        // The last argument shows the band at first or leaves it hidden; the median's line is
        // added for each setting whatever its rank.
        chart.band(panel, i, upper, lower, rank[i] < kBandedSettings);
        chart.line(panel, i, median, false, true);
    }
    chart.set_keys(keys);
    // The longer note explains the choice of bands, which is made only when there are more
    // settings than the limit.
    std::string note = by_setting.size() > kBandedSettings
                           ? "Bands: the quartiles of the best " + std::to_string(kBandedSettings) +
                                 " settings (the least median distance over the budgets all share), or of every "
                                 "setting shown when " + std::to_string(kBandedSettings) + " or fewer are."
                           : std::string("Bands: the quartiles.");
    if (at_goal) note += " A curve in the strip below the frame: the median run had reached the goal.";
    chart.add_note(note);
    return chart.html("Best distance so far by budget: the median of the runs (lines) and their quartiles (bands), "
                      "in per cent of the goal, by each budget in " +
                      unit_text(unit) + ".");
}

}  // namespace views
