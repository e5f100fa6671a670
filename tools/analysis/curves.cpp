/*
 * Turns setting summaries into the data of the charts. ecdf_curves adds up the successes by cost
 * and lets settings with equal steps and budget share a curve, while response_curves groups the
 * settings by their other five parameters. ert_span and log_axis_mean measure ranges and heights
 * for a logarithmic axis. The response points hold pointers into the summaries passed in, so that
 * vector must outlive them and must not grow meanwhile.
 */
#include "analysis/curves.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "analysis/settings.hpp"
#include "statistics/portable_math.hpp"
#include "statistics/sum.hpp"

namespace analysis {

namespace {

std::string shown_value(const std::string& text) { return text.empty() ? "?" : text; }

}  // namespace

std::vector<ecdf_curve> ecdf_curves(const std::vector<setting_summary>& summaries) {
    const std::vector<std::string> labels = setting_labels(summaries);
    std::vector<ecdf_curve> curves;
    // Settings with the same steps and the same budget draw the same curve.
    std::map<std::pair<std::vector<std::pair<double, double>>, double>, std::size_t> seen;
    for (std::size_t i = 0; i < summaries.size(); ++i) {
        const setting_summary& s = summaries[i];
        std::vector<std::pair<double, double>> steps;
        std::uint64_t reached = 0;
        for (const auto& [generation, count] : s.counts.successes) {
            reached += count;
            const double cost = run_cost(s, generation, s.unit);
            if (std::isfinite(cost))  // unknown without K, in evaluations
                steps.emplace_back(cost, static_cast<double>(reached) / static_cast<double>(s.runs));
        }
        const double end = budget(s, s.unit);
        // The local hides the function budget from here on, so the call above has to come first. A
        // last success beyond the known budget stretches the curve to reach it.
        const double budget = std::max(std::isfinite(end) ? end : 0.0, steps.empty() ? 0.0 : steps.back().first);
        if (!steps.empty()) {
            // The value stored is the index the push_back below will fill. Curves without steps
            // skip the merge and stay separate.
            const auto [same, added] = seen.try_emplace({steps, budget}, curves.size());
            if (!added) {
                curves[same->second].label += ", " + labels[i];
                continue;
            }
        }
        curves.push_back({labels[i], std::move(steps), budget, s.successes == 0});
    }
    for (std::size_t c = 0; c < curves.size(); ++c)
        if (curves[c].label.find(", ") != std::string::npos && !curves[c].steps.empty())
            curves[c].label += " (the same curve)";
    return curves;
}

std::vector<response_curve> response_curves(const std::vector<setting_summary>& summaries, std::size_t index) {
    std::vector<response_curve> curves;
    std::map<std::string, std::size_t> by_others;
    bool varies[kParameters];
    for (std::size_t p = 0; p < kParameters; ++p) varies[p] = parameter_varies(summaries, p);
    for (const setting_summary& s : summaries) {
        const std::optional<double> x = reading::record_number(parameter_value(s, index));
        if (!x) continue;
        std::string key, label;
        for (std::size_t p = 0; p < kParameters; ++p) {
            if (p == index) continue;
            // The separator keeps an empty value in its place, so that values lost in different
            // parameters give different keys.
            key += parameter_value(s, p) + "|";
            if (varies[p])
                label += (label.empty() ? "" : " ") + std::string(parameter_letter(p)) + "=" +
                         shown_value(parameter_value(s, p));
        }
        const auto [it, added] = by_others.try_emplace(key, curves.size());
        if (added) curves.push_back({label.empty() ? std::string("all settings") : label, {}});
        curves[it->second].points.push_back({*x, &s});
    }
    for (response_curve& c : curves)
        std::stable_sort(c.points.begin(), c.points.end(),
                         [](const response_point& a, const response_point& b) { return a.x < b.x; });
    return curves;
}

// Adds value times width in log10 from step to step and divides by the whole width. With one step
// (10, 0.5), low 1, high 100 and before 0, the widths are 1 and 1, the area is 0 + 0.5 and the
// mean 0.5 / 2 = 0.25.
double log_axis_mean(const std::vector<std::pair<double, double>>& steps, double low, double high, double before) {
    if (!(low > 0) || !(high > low) || !std::isfinite(high)) return std::numeric_limits<double>::quiet_NaN();
    const double from = statistics::portable::log10(low), to = statistics::portable::log10(high);
    statistics::compensated_sum area;
    double at = from, value = before;
    for (const auto& [x, y] : steps) {
        if (!(x > 0)) {
            value = y;
            continue;
        }
        // Clamping gives a step below low no width, so it just replaces the value; one beyond high
        // fills the range to its end, and later steps add nothing.
        const double here = std::clamp(statistics::portable::log10(x), from, to);
        if (here > at && !std::isfinite(value)) return value;
        if (here > at) area.add(value * (here - at));
        at = std::max(at, here);
        value = y;
    }
    if (to > at && !std::isfinite(value)) return value;
    if (to > at) area.add(value * (to - at));
    return area.value() / (to - from);
}

bool reached(const setting_summary& s) { return std::isfinite(s.ert) && s.ert > 0; }

std::pair<double, double> ert_span(const std::vector<response_curve>& curves) {
    double low = HUGE_VAL, high = 0.0;
    auto take = [&](double v) {
        if (std::isfinite(v) && v > 0) low = std::min(low, v), high = std::max(high, v);
    };
    for (const response_curve& c : curves)
        for (const response_point& p : c.points) {
            take(p.summary->ert);
            take(p.summary->ert_interval.low);
            if (reached(*p.summary)) take(p.summary->ert_interval.high);
        }
    if (!std::isfinite(low)) low = 1.0, high = 10.0;
    // A single ert of 100 with no other figure becomes 50..200, which keeps the axis from having
    // no width.
    if (high < low * 1.5) low /= 2, high *= 2;
    return {low, high};
}

}  // namespace analysis
