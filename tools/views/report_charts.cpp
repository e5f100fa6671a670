/*
 * Turns the setting summaries into two SVG figures: the runtime distribution of each setting, and
 * the ert and success rate against one parameter. Both follow the same path: the analysis
 * functions give curves, a first pass over these finds the axis ranges, and a second pass adds
 * lines, points and bars to an svg_chart, which returns the HTML. A curve's index is also its
 * series number and the place of its key, so keys and curves must stay in step. Unknown figures
 * are NaN and the ert of a setting without a success is infinite; both are kept out of the plotted
 * ranges.
 */
#include "views/report_charts.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/curves.hpp"
#include "analysis/settings.hpp"
#include "statistics/portable_math.hpp"
#include "views/figure.hpp"
#include "views/svg_chart.hpp"

namespace views {

namespace {

using analysis::ecdf_curve;
using analysis::response_curve;
using analysis::response_point;
using analysis::setting_summary;

// Side margins of the plots, in SVG units. The width that remains is used both to place the panels
// and to turn offsets in units into axis values, so the two must agree.
constexpr double kLeft = 84, kRight = 16;
constexpr double kPlotWidth = kChartWidth - kLeft - kRight;

// The first setting's unit labels the whole figure, which assumes that all summaries share one;
// without summaries it is evaluations.
std::string unit_of(const std::vector<setting_summary>& summaries) {
    return std::string(
        analysis::unit_name(summaries.empty() ? analysis::cost_unit::evaluations : summaries.front().unit));
}

std::string cost_text(double v) { return general_text(v, 6); }

using analysis::reached;

}  // namespace

// Thins a long curve by integer steps that hit both ends: 10 points with at most 4 give the
// indices 0, 3, 6 and 9.
std::vector<std::size_t> hover_points(std::size_t count, std::size_t most) {
    std::vector<std::size_t> chosen;
    if (count == 0) return chosen;
    // A limit below 2 also returns every point, since the spacing below divides by most - 1.
    if (count <= most || most < 2) {
        for (std::size_t i = 0; i < count; ++i) chosen.push_back(i);
        return chosen;
    }
    for (std::size_t i = 0; i < most; ++i) {
        const std::size_t at = i * (count - 1) / (most - 1);
        if (chosen.empty() || at != chosen.back()) chosen.push_back(at);
    }
    return chosen;
}

// On a log axis equal distances are equal factors, so the offset becomes a multiplier. With an
// axis from 1 to 100 over 200 units, 10 units are 0.1 of a decade and v grows by about 1.26; on a
// linear axis from 0 to 50 the same 10 units add 2.5. Negative units move left. A log axis needs
// low and high above 0.
double shifted(double v, double units, double width, bool log, double low, double high) {
    if (log) {
        const double span = statistics::portable::log10(high) - statistics::portable::log10(low);
        return v * statistics::portable::exp10(units / width * span);
    }
    return v + units / width * (high - low);
}

std::string ecdf_figure(const std::vector<setting_summary>& summaries) {
    const std::vector<ecdf_curve> curves = analysis::ecdf_curves(summaries);
    const std::string unit = unit_of(summaries);
    // Starting values that any real cost or fraction replaces; low stays infinite if no curve has
    // a step.
    double low = HUGE_VAL, high = 0.0, top = 0.0;
    for (const ecdf_curve& c : curves) {
        // The first step gives the least cost and the last step the largest fraction, which relies
        // on steps in ascending order. Both assignments, joined by the comma, belong to the if.
        if (!c.steps.empty()) low = std::min(low, c.steps.front().first), top = std::max(top, c.steps.back().second);
        high = std::max({high, c.budget, c.steps.empty() ? 0.0 : c.steps.back().first});
    }
    // Without any step the axis spans the decade below the largest budget: a budget of 5000 gives
    // 500 to 5000. The next lines keep low at 1 or more and the range at least one decade wide, so
    // the log axis stays valid even with no curves at all.
    if (!std::isfinite(low)) low = std::max(1.0, high / 10);
    low = std::max(low, 1.0);
    high = std::max(high, low * 10);
    // Rounds the top up to the next tenth, so 0.43 gives 0.5. The small subtraction keeps a
    // fraction a hair above 0.3 through floating point from being raised to 0.4.
    top = top <= 0 ? 1.0 : std::min(1.0, std::ceil(top * 10 - 1e-9) / 10);
    const double x_low = low / 1.12, x_high = high * 1.12;

    svg_chart chart("ecdf", 390);
    chart_axis x{true, x_low, x_high, false, unit + " (log scale)", false, {}};
    // Starts a little below 0, so that a curve at zero does not lie on the frame.
    chart_axis y{false, -0.02 * top, top * 1.03, false, "fraction of all runs at the goal", true, {}};
    const std::size_t panel = chart.add_panel(x, y, kLeft, 32, kPlotWidth, 290);
    std::vector<std::string> keys;
    for (std::size_t c = 0; c < curves.size(); ++c) {
        const ecdf_curve& curve = curves[c];
        // The key is added before a curve without known costs is skipped, so that later keys keep
        // the index of their curves.
        keys.push_back(curve.label + (curve.never ? " (never reached the goal)"
                                      : curve.steps.empty() ? " (costs unknown)"
                                                            : ""));
        if (curve.steps.empty() && !curve.never) continue;
        std::vector<std::pair<double, double>> points;
        // A curve rises from 0 at its first success. One that never reached the goal has no step,
        // so it starts at the left edge and runs flat at 0 to its budget.
        points.emplace_back(curve.steps.empty() ? x_low : curve.steps.front().first, 0.0);
        for (const auto& step : curve.steps) points.push_back(step);
        const double last = curve.steps.empty() ? 0.0 : curve.steps.back().second;
        // Carries the last fraction on to the budget, as no further run succeeded in between.
        if (curve.budget > 0) points.emplace_back(curve.budget, last);
        chart.line(panel, c, points, true);
        for (const std::size_t i : hover_points(curve.steps.size())) {
            const auto& [cost, fraction] = curve.steps[i];
            chart.point(panel, c, cost, chart.y_of(panel, fraction),
                        curve.label + ": " + fixed_text(fraction, 3) + " of the runs at the goal by " + cost_text(cost) +
                            " " + unit,
                        false);
        }
        if (curve.budget > 0)
            chart.point(panel, c, curve.budget, chart.y_of(panel, last),
                        curve.label + ": budget " + cost_text(curve.budget) + " " + unit + "; " +
                            (curve.never ? std::string("no run reached the goal")
                                         : fixed_text(last, 3) + " of the runs reached the goal"),
                        true);
    }
    chart.set_keys(keys);
    if (top == 0 || curves.empty()) chart.add_note("No run reached the goal.");
    return chart.html("Runtime distribution (ECDF) of each setting: the fraction of its runs that had reached the "
                      "goal by each cost, in " +
                      unit + "; a dot ends each curve at its budget, what a miss costs.");
}

namespace {

// The finite figures the ert panel shows, with a margin, as its range.
std::pair<double, double> ert_range(const std::vector<response_curve>& curves) {
    // The same factor on both sides gives equal margins on a log axis: a span of 130 to 1000 is
    // shown as 100 to 1300.
    const auto [low, high] = analysis::ert_span(curves);
    return {low / 1.3, high * 1.3};
}

std::string interval_text(double low, double high, int decimals) {
    return fixed_text(low, decimals) + ".." + fixed_text(high, decimals);
}

}  // namespace

// Draws two panels over one x axis, the ert above and the success rate below. The index picks the
// parameter on the x axis, and each curve is one combination of the others.
std::string response_figure(const std::vector<setting_summary>& summaries, std::size_t index) {
    const std::vector<response_curve> curves = analysis::response_curves(summaries, index);
    const std::string letter = analysis::parameter_letter(index);
    const std::string unit = unit_of(summaries);
    std::vector<double> values;
    bool never = false;
    double rate_low = 1.0, rate_high = 0.0;
    for (const response_curve& c : curves)
        for (const response_point& p : c.points) {
            values.push_back(p.x);
            // A known ert that was not reached means no success at all; an unknown ert does not
            // count. This flag turns on both the label of the top strip and the note under the
            // chart.
            never = never || (!std::isnan(p.summary->ert) && !reached(*p.summary));
            // The range comes from the interval bounds and not from the rates, so that the bars
            // fit in the panel.
            rate_low = std::min(rate_low, p.summary->success_interval.low);
            rate_high = std::max(rate_high, p.summary->success_interval.high);
        }
    // Sorting comes first because unique removes only neighbouring duplicates, and the gaps below
    // need ascending values.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    if (values.empty()) values = {0.0, 1.0};
    // A log axis needs positive values, and is chosen once they span a factor of ten: 10 to 100 is
    // log, 10 to 90 linear.
    const bool log = values.front() > 0 && values.back() >= 10 * values.front();
    auto to_axis = [&](double v) { return log ? statistics::portable::log10(v) : v; };
    auto from_axis = [&](double t) { return log ? statistics::portable::exp10(t) : t; };
    double span = to_axis(values.back()) - to_axis(values.front());
    double gap = span;
    for (std::size_t i = 1; i < values.size(); ++i) gap = std::min(gap, to_axis(values[i]) - to_axis(values[i - 1]));
    // A single value has no span, which would give an axis of no width and a division by zero
    // below. It gets a fifth of its size, at least 1: for 50 the span is 10 and the axis runs from
    // 49.2 to 50.8.
    if (!(span > 0)) span = std::max(std::fabs(to_axis(values.front())) * 0.2, 1.0), gap = span;
    const double x_low = from_axis(to_axis(values.front()) - 0.08 * span);
    const double x_high = from_axis(to_axis(values.back()) + 0.08 * span);
    // The bars of all curves at one value take at most a fifth of the closest gap.
    const double gap_units = gap / (to_axis(x_high) - to_axis(x_low)) * kPlotWidth;
    // Three curves and a gap of 100 units would give a step of 10, which the cap cuts to 8. A lone
    // curve needs no offset, and the test also avoids dividing by zero.
    const double step = curves.size() > 1 ? std::min(0.2 * gap_units / static_cast<double>(curves.size() - 1), 8.0) : 0;
    // Centres the curves on the true value: three of them lie at -step, 0 and +step, so that their
    // bars do not cover each other.
    auto x_at = [&](double v, std::size_t c) {
        const double units = step * (static_cast<double>(c) - static_cast<double>(curves.size() - 1) / 2);
        return shifted(v, units, kPlotWidth, log, x_low, x_high);
    };

    // Still in their starting order when there was no point, in which case the whole range from 0
    // to 1 is shown.
    if (rate_low > rate_high) rate_low = 0.0, rate_high = 1.0;
    // Rounds outwards to tenths, 0.43 down to 0.4 and 0.81 up to 0.9.
    rate_low = std::max(0.0, std::floor(rate_low * 10 + 1e-9) / 10);
    rate_high = std::min(1.0, std::ceil(rate_high * 10 - 1e-9) / 10);
    // Keeps the range at least a tenth high. If both ends are 1.0, high stays at 1.0 and low moves
    // to 0.9.
    if (rate_high - rate_low < 0.1) rate_high = std::min(1.0, rate_low + 0.1), rate_low = rate_high - 0.1;
    const double pad = 0.06 * (rate_high - rate_low);

    const auto [ert_low, ert_high] = ert_range(curves);
    const std::string x_title = letter + (log ? " (log scale)" : "");
    svg_chart chart("response-" + letter, 510);
    chart_axis x{log, x_low, x_high, false, x_title, false, values};
    const std::size_t erts =
        chart.add_panel(x, {true, ert_low, ert_high, false, "ert (" + unit + ", log scale)", false, {}}, kLeft, 60,
                        kPlotWidth, 200, never ? chart_strip{true, "no success"} : chart_strip{true, ""}, false);
    // The lower end stops at 0, but the padding may go past 1, so that points at a rate of 1 keep
    // clear of the frame.
    const std::size_t rates = chart.add_panel(
        x, {false, std::max(0.0, rate_low - pad), std::min(1.0, rate_high) + pad, false, "success rate", true, {}},
        kLeft, 292, kPlotWidth, 150);
    std::vector<std::string> keys;
    for (std::size_t c = 0; c < curves.size(); ++c) {
        keys.push_back(curves[c].label);
        std::vector<std::pair<double, double>> ert_line, rate_line;
        for (const response_point& p : curves[c].points) {
            const setting_summary& s = *p.summary;
            const double at = x_at(p.x, c);
            const std::string name = (curves.size() > 1 ? curves[c].label + ", " : std::string()) + letter + "=" +
                                     analysis::parameter_value(s, index);
            const std::string runs = std::to_string(s.successes) + " of " + std::to_string(s.runs) + " runs";
            // The rate is drawn before the ert is looked at, so a setting with an unknown or
            // infinite ert still appears in the lower panel.
            rate_line.emplace_back(at, s.success_rate);
            chart.error_bar(rates, c, at, s.success_interval.low, s.success_interval.high);
            chart.point(rates, c, at, chart.y_of(rates, s.success_rate),
                        name + ": success rate " + fixed_text(s.success_rate, 3) + " (" +
                            interval_text(s.success_interval.low, s.success_interval.high, 4) + " at 95%), " + runs,
                        true);
            if (std::isnan(s.ert)) {
                // NaN holds the place of this value in the line, so that no ert is made up for it.
                ert_line.emplace_back(at, std::numeric_limits<double>::quiet_NaN());
                continue;
            }
            if (!reached(s)) {
                ert_line.emplace_back(at, std::numeric_limits<double>::quiet_NaN());
                // The bar runs from the lower bound up without an upper end. A bound of 0 has no
                // place on a log axis, so the bar is then left out.
                if (std::isfinite(s.ert_interval.low) && s.ert_interval.low > 0)
                    chart.error_bar(erts, c, at, s.ert_interval.low, HUGE_VAL);
                chart.point(erts, c, at, chart.strip_y(erts),
                            name + ": no run of " + std::to_string(s.runs) + " reached the goal; ert at least " +
                                fixed_text(s.ert_interval.low, 2) + " " + unit,
                            true, point_shape::open_triangle);
                continue;
            }
            ert_line.emplace_back(at, s.ert);
            chart.error_bar(erts, c, at, s.ert_interval.low, s.ert_interval.high);
            chart.point(erts, c, at, chart.y_of(erts, s.ert),
                        name + ": ert " + fixed_text(s.ert, 2) + " " + unit + " (" +
                            interval_text(s.ert_interval.low, s.ert_interval.high, 2) + " at 95%), " + runs +
                            " reached the goal",
                        true);
        }
        chart.line(erts, c, ert_line, false);
        chart.line(rates, c, rate_line, false);
    }
    chart.set_keys(keys);
    if (never) chart.add_note("&#9651; in the top strip: no run of the setting reached the goal (an infinite ert); "
                              "its bar, the lower bound of the ert, runs up to it.");
    return chart.html("Response to " + letter + ": the ert (" + unit +
                      ") and the success rate against " + letter +
                      ", with their 95% intervals as bars; one curve per combination of the other parameters.");
}

}  // namespace views
