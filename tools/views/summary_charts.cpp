#include "views/summary_charts.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "analysis/curves.hpp"
#include "analysis/settings.hpp"
#include "reading/visible.hpp"
#include "statistics/portable_math.hpp"
#include "views/figure.hpp"
#include "views/styles.hpp"
#include "views/text.hpp"
#include "views/text_chart.hpp"

namespace views {

namespace {

using analysis::ecdf_curve;
using analysis::response_curve;
using analysis::response_point;
using analysis::setting_summary;

constexpr int kWidth = 64, kHeight = 16;
constexpr std::size_t kLabelWidth = 9;
// More curves than this make a legend taller than the plot: it is left out (the text
// chart and the report's table still name every setting).
constexpr std::size_t kLegendCurves = 30;

std::string script_head(image_kind kind) { return std::string(terminal_of(kind)) + "set termoption noenhanced\n"; }

// The unit of the cost figures (every summary of one reading has the same).
std::string unit_text(const std::vector<setting_summary>& summaries) {
    return std::string(
        analysis::unit_name(summaries.empty() ? analysis::cost_unit::evaluations : summaries.front().unit));
}

std::string short_number(double v) { return general_text(v, 3); }

// Where curves are drawn on an axis that may be logarithmic.
struct axis_scale {
    bool log = false;
    double low = 0.0, high = 1.0;  // in the axis' own terms (log10 on a log axis)
    // The figures at the ends of a log axis, which 10^low and 10^high give back only to
    // within a few units in their last place; NaN where an end is no figure of the data.
    double low_value = std::numeric_limits<double>::quiet_NaN(), high_value = low_value;
    double to_axis(double v) const { return log ? statistics::portable::log10(v) : v; }
    double from_axis(double t) const {
        if (!log) return t;
        if (t == low && !std::isnan(low_value)) return low_value;
        if (t == high && !std::isnan(high_value)) return high_value;
        return statistics::portable::exp10(t);
    }
    double fraction(double v) const { return high == low ? 0.0 : (to_axis(v) - low) / (high - low); }
};

// A parameter's values get a log axis when they are all above 0 and span a factor of 10.
bool log_axis_fits(double low, double high) { return low > 0 && high >= 10 * low; }

// The x extent of the ECDF: from the first success to the largest budget, on a log axis.
axis_scale ecdf_extent(const std::vector<ecdf_curve>& curves) {
    double low = HUGE_VAL, high = 0.0;
    for (const ecdf_curve& c : curves) {
        if (!c.steps.empty()) low = std::min(low, c.steps.front().first);
        high = std::max({high, c.budget, c.steps.empty() ? 0.0 : c.steps.back().first});
    }
    if (!std::isfinite(low)) low = std::max(1.0, high / 10);  // nothing reached: the budgets alone
    low = std::max(low, 1.0);
    high = std::max(high, low);
    if (high == low) high = low * 10;
    return {true, statistics::portable::log10(low), statistics::portable::log10(high), low, high};
}

double largest_fraction(const std::vector<ecdf_curve>& curves) {
    double top = 0.0;
    for (const ecdf_curve& c : curves)
        if (!c.steps.empty()) top = std::max(top, c.steps.back().second);
    return top;
}

// The top of a fraction axis: the largest fraction shown, up to the next tenth.
double fraction_top(double largest) { return largest <= 0 ? 1.0 : std::min(1.0, std::ceil(largest * 10 - 1e-9) / 10); }

// The label as visible text, cut at a character boundary to at most `room` bytes.
std::string legend_text(const std::string& label, std::size_t room) {
    const std::string v = reading::visible_text(label);
    if (v.size() <= room) return v;
    std::size_t cut = room > 3 ? room - 3 : 0;
    while (cut > 0 && (static_cast<unsigned char>(v[cut]) & 0xC0) == 0x80) --cut;
    return v.substr(0, cut) + "...";
}

// The legend beside the frame: where the frame ends on the right (a fraction of the
// image), so that the legend takes only the width its texts need, at most 45 % of it; a
// smaller font, and then cut texts, where they would not fit.
struct legend {
    bool shown = true;
    double right = 0.97;
    int font = 0;               // points; 0: the terminal's
    std::vector<std::string> titles;
};

legend lay_out_legend(const std::vector<std::pair<std::string, std::string>>& entries, std::size_t curves,
                      image_kind kind) {
    legend l;
    if (curves > kLegendCurves) {  // titles still, for the script's plot clauses
        l.shown = false;
        for (const auto& [label, suffix] : entries) l.titles.push_back(legend_text(label, 60) + suffix);
        return l;
    }
    // Widths of a character per point of font size, measured on the two terminals.
    const double per_point = kind == image_kind::png ? 0.75 : 0.65;
    const int base = kind == image_kind::png ? 10 : 12;
    constexpr double kWidthPx = 960, kSampleAndGap = 70, kRoom = 0.45 * 960;
    std::size_t longest = 0;
    for (const auto& [label, suffix] : entries)
        longest = std::max(longest, reading::visible_text(label).size() + suffix.size());
    int font = entries.size() > 16 ? base - 1 : base;
    while (font > 7 && static_cast<double>(longest) * per_point * font + kSampleAndGap > kRoom) --font;
    const auto fits = static_cast<std::size_t>((kRoom - kSampleAndGap) / (per_point * font));
    for (const auto& [label, suffix] : entries)
        l.titles.push_back(legend_text(label, fits > suffix.size() ? fits - suffix.size() : 4) + suffix);
    longest = 0;
    for (const std::string& t : l.titles) longest = std::max(longest, t.size());
    l.font = font;
    l.right = std::max(0.98 - (static_cast<double>(longest) * per_point * font + kSampleAndGap) / kWidthPx, 0.5);
    return l;
}

std::string key_lines(const legend& l, double top) {
    if (!l.shown) return "set key off\n";
    char at[200];
    std::snprintf(at, sizeof at, "set key at screen %.4f, screen %.4f top left Left reverse samplen 3 %s font ',%d'\n",
                  l.right + 0.015, top, l.titles.size() > 16 ? "spacing 0.85" : "", l.font);
    return at;
}

}  // namespace

void draw_ecdf_text(std::ostream& out, const std::vector<setting_summary>& summaries) {
    const std::vector<ecdf_curve> curves = analysis::ecdf_curves(summaries);
    out << "Runs that reached the goal by each cost (fraction of all runs; " << unit_text(summaries)
        << " on a log scale)\n";
    const bool any = largest_fraction(curves) > 0;
    const axis_scale x = ecdf_extent(curves);
    std::vector<double> scores;
    for (const ecdf_curve& c : curves)
        scores.push_back(analysis::log_axis_mean(c.steps, x.from_axis(x.low), x.from_axis(x.high), 0.0));
    const std::vector<std::size_t> precedence = precedence_by(scores, true);
    if (any) {
        const double top = fraction_top(largest_fraction(curves));
        mark_grid grid(kHeight, kWidth);
        for (std::size_t c = 0; c < curves.size(); ++c) {
            std::size_t next = 0;
            double fraction = 0.0;
            for (int col = 0; col < kWidth; ++col) {
                const double g = x.from_axis(x.low + (x.high - x.low) * col / (kWidth - 1));
                // A curve ends in the first column at or past its own budget.
                if (col > 0 && x.from_axis(x.low + (x.high - x.low) * (col - 1) / (kWidth - 1)) >= curves[c].budget)
                    break;
                while (next < curves[c].steps.size() && curves[c].steps[next].first <= g * (1 + 1e-12))
                    fraction = curves[c].steps[next++].second;
                if (next == 0) continue;
                grid.put(col, std::lround((1.0 - fraction / top) * (kHeight - 1)), c, precedence[c]);
            }
        }
        std::vector<std::string> labels(kHeight);
        labels[0] = short_number(top);
        labels[kHeight / 2] = short_number(top / 2);
        labels[kHeight - 1] = "0.0";
        print_grid(out, grid.rows(), labels, kLabelWidth, short_number(x.from_axis(x.low)),
                   short_number(x.from_axis(x.high)), unit_text(summaries));
    } else {
        out << "  (no run reached the goal)\n";
    }
    for (std::size_t c = 0; c < curves.size(); ++c) {
        out << "  " << curve_mark(c) << "  " << reading::visible_text(curves[c].label);
        if (curves[c].never) out << ": no run reached the goal";
        else if (curves[c].steps.empty()) out << ": costs unknown";
        out << " (budget " << fixed_text(curves[c].budget, 0) << ")\n";
    }
    if (any) print_meeting_note(out, precedence, "the higher curves over the whole axis first");
}

namespace {

using analysis::reached;

// The log10 extent of the ert panel: every finite figure shown.
axis_scale ert_extent(const std::vector<response_curve>& curves) {
    const auto [low, high] = analysis::ert_span(curves);
    return {true, statistics::portable::log10(low), statistics::portable::log10(high), low, high};
}

// The x axis of a response chart: log when the values span a factor of 10, a margin on both
// sides, and the offset that sets the curves' error bars apart at one value.
struct response_axis {
    axis_scale scale;
    double step = 0.0;  // between neighbouring curves, in the axis' own terms
    std::size_t curves = 0;
    double x_of(double value, std::size_t curve) const {
        return scale.from_axis(scale.to_axis(value) +
                               step * (static_cast<double>(curve) - static_cast<double>(curves - 1) / 2));
    }
};

response_axis response_extent(const std::vector<response_curve>& curves) {
    std::vector<double> values;
    for (const response_curve& c : curves)
        for (const response_point& p : c.points) values.push_back(p.x);
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    response_axis a;
    a.curves = std::max<std::size_t>(curves.size(), 1);
    if (values.empty()) return a;
    a.scale.log = log_axis_fits(values.front(), values.back());
    double low = a.scale.to_axis(values.front()), high = a.scale.to_axis(values.back());
    double gap = HUGE_VAL;
    for (std::size_t i = 1; i < values.size(); ++i)
        gap = std::min(gap, a.scale.to_axis(values[i]) - a.scale.to_axis(values[i - 1]));
    double span = high - low;
    if (span <= 0) span = std::max(std::fabs(low) * 0.2, 1.0), gap = span;
    // The bars of all curves at one value take at most a fifth of the closest gap.
    if (a.curves > 1) a.step = std::min(0.2 * gap / static_cast<double>(a.curves - 1), 0.015 * span);
    const double spread = a.step * static_cast<double>(a.curves - 1) / 2;
    a.scale.low = low - 0.06 * span - spread;
    a.scale.high = high + 0.06 * span + spread;
    return a;
}

std::string range(const char* axis, double low, double high) {
    return std::string("set ") + axis + "range [" + gnuplot_figure(low) + ":" + gnuplot_figure(high) + "]\n";
}

}  // namespace

void draw_response_text(std::ostream& out, const std::vector<setting_summary>& summaries, std::size_t index) {
    const std::vector<response_curve> curves = analysis::response_curves(summaries, index);
    const char* letter = analysis::parameter_letter(index);
    const response_axis x = response_extent(curves);
    out << "ert (" << unit_text(summaries) << ", log scale) against " << letter << (x.scale.log ? " (log scale)" : "")
        << "\n";
    bool any = false, never = false;
    for (const response_curve& c : curves)
        for (const response_point& p : c.points)
            if (!std::isnan(p.summary->ert)) (reached(*p.summary) ? any : never) = true;
    if (any || never) {
        const axis_scale y = ert_extent(curves);
        // A top row holds the settings without a success: their ert is infinite.
        const int top = never ? 1 : 0;
        mark_grid grid(static_cast<std::size_t>(kHeight + top), kWidth);
        double x_low = HUGE_VAL, x_high = -HUGE_VAL;
        for (const response_curve& c : curves)
            for (const response_point& p : c.points) x_low = std::min(x_low, p.x), x_high = std::max(x_high, p.x);
        const axis_scale xs{x.scale.log, x.scale.to_axis(x_low), x.scale.to_axis(x_high)};
        // The curves' marks at one value stand side by side, as far apart as the closest
        // values leave room for.
        std::vector<long> columns;
        for (const response_curve& c : curves)
            for (const response_point& p : c.points) columns.push_back(std::lround(xs.fraction(p.x) * (kWidth - 1)));
        std::sort(columns.begin(), columns.end());
        columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
        long gap = kWidth;
        for (std::size_t i = 1; i < columns.size(); ++i) gap = std::min(gap, columns[i] - columns[i - 1]);
        const long step = curves.size() > 1 ? std::max<long>(0, std::min<long>(2, (gap - 1) / static_cast<long>(curves.size()))) : 0;
        for (std::size_t c = 0; c < curves.size(); ++c)
            for (const response_point& p : curves[c].points) {
                const long shift = step * (static_cast<long>(c) - static_cast<long>(curves.size() - 1) / 2);
                const long column =
                    std::clamp<long>(std::lround(xs.fraction(p.x) * (kWidth - 1)) + shift, 0, kWidth - 1);
                if (std::isnan(p.summary->ert)) continue;
                if (!reached(*p.summary)) {
                    grid.put(column, 0, c, c);
                    continue;
                }
                const double fy = 1.0 - y.fraction(p.summary->ert);
                grid.put(column, top + std::lround(fy * (kHeight - 1)), c, c);
            }
        std::vector<std::string> labels(kHeight + top);
        if (never) labels[0] = "no succ.";
        if (any) {
            labels[top] = short_number(y.from_axis(y.high));
            labels[top + kHeight - 1] = short_number(y.from_axis(y.low));
        }
        print_grid(out, grid.rows(), labels, kLabelWidth, short_number(x_low), short_number(x_high), letter);
    } else {
        out << "  (no setting to chart)\n";
    }
    for (std::size_t c = 0; c < curves.size(); ++c) {
        out << "  " << curve_mark(c) << "  " << reading::visible_text(curves[c].label) << '\n';
        for (const response_point& p : curves[c].points) {
            const setting_summary& s = *p.summary;
            out << "       " << letter << "=" << reading::visible_text(analysis::parameter_value(s, index)) << ": ert "
                << fixed_text(s.ert, 2) << " (" << fixed_text(s.ert_interval.low, 2) << ".."
                << fixed_text(s.ert_interval.high, 2) << "), success rate " << fixed_text(s.success_rate, 3) << " ("
                << fixed_text(s.success_interval.low, 4) << ".." << fixed_text(s.success_interval.high, 4) << ")"
                << (reached(s) ? "" : ": no run reached the goal") << "\n";
        }
    }
    if (any || never) {
        std::vector<std::size_t> in_order(curves.size());
        for (std::size_t c = 0; c < curves.size(); ++c) in_order[c] = c;
        print_meeting_note(out, in_order, "in the legend's order");
    }
}

std::string ecdf_script(const std::vector<setting_summary>& summaries, image_kind kind) {
    const std::vector<ecdf_curve> curves = analysis::ecdf_curves(summaries);
    const axis_scale x = ecdf_extent(curves);
    const double top = fraction_top(largest_fraction(curves));
    std::vector<std::pair<std::string, std::string>> entries;
    for (const ecdf_curve& c : curves)
        entries.emplace_back(c.label, c.never           ? " (never reached the goal)"
                                      : c.steps.empty() ? " (costs unknown)"
                                                        : "");
    const legend key = lay_out_legend(entries, curves.size(), kind);
    const std::vector<std::string>& titles = key.titles;
    const double right = key.right;
    std::string script = script_head(kind) +
                         "set title 'Runtime distribution (ECDF) of each setting'\n"
                         "set xlabel '" + unit_text(summaries) + " (log scale); a dot ends each curve at its budget'\n"
                         "set ylabel 'fraction of all runs that reached the goal'\n"
                         "set logscale x\nset grid\nset lmargin at screen 0.09\nset bmargin at screen 0.1\n"
                         "set tmargin at screen 0.91\nset rmargin at screen " +
                         gnuplot_figure(right) + "\n" + key_lines(key, 0.91);
    // A little room on both sides of the data; the zero line sits just above the frame.
    script += range("x", x.from_axis(x.low) / 1.12, x.from_axis(x.high) * 1.12);
    script += range("y", -0.02 * top, top * 1.03);
    std::string plot;
    for (std::size_t c = 0; c < curves.size(); ++c) {
        const ecdf_curve& curve = curves[c];
        // From 0 at the first success (or the left edge, never reaching), step by step,
        // holding the last fraction out to the curve's own budget.
        std::string data;
        const double start = curve.steps.empty() ? x.from_axis(x.low) / 1.12 : curve.steps.front().first;
        data += gnuplot_figure(start) + " 0\n";
        for (const auto& [g, f] : curve.steps) data += gnuplot_figure(g) + " " + gnuplot_figure(f) + "\n";
        const double last = curve.steps.empty() ? 0.0 : curve.steps.back().second;
        if (curve.budget > 0) data += gnuplot_figure(curve.budget) + " " + gnuplot_figure(last) + "\n";
        const std::string n = std::to_string(c + 1);
        script += "$ecdf" + n + " << EOD\n" + data + "EOD\n";
        plot += (plot.empty() ? "plot " : ", ") + std::string("$ecdf") + n + " with steps linewidth 2 " +
                gnuplot_line_style(c) + " title " + gnuplot_quoted(titles[c]);
        if (curve.budget > 0)
            plot += ", $ecdf" + n + " every ::" + std::to_string(curve.steps.size() + 1) +
                    " with points pointtype 7 pointsize 0.8 linecolor rgb '" + style_of(c).colour + "' notitle";
    }
    if (largest_fraction(curves) == 0)
        script += "set label 1 'no run reached the goal' at graph 0.5, graph 0.6 center\n";
    if (plot.empty()) plot = "plot NaN notitle";
    return script + plot + "\n";
}

std::string response_script(const std::vector<setting_summary>& summaries, std::size_t index, image_kind kind) {
    const std::vector<response_curve> curves = analysis::response_curves(summaries, index);
    const std::string letter = analysis::parameter_letter(index);
    const response_axis x = response_extent(curves);
    const axis_scale y = ert_extent(curves);
    std::vector<std::pair<std::string, std::string>> entries;
    for (const response_curve& c : curves) entries.emplace_back(c.label, "");
    entries.emplace_back("no run reached the goal", "");  // the marks' own entries
    const legend key = lay_out_legend(entries, curves.size(), kind);
    const std::vector<std::string> titles(key.titles.begin(), key.titles.end() - 1);
    const double right = key.right;
    std::string script = script_head(kind);
    std::string ert_plot, rate_plot, key_plot, marks;
    double rate_low = 1.0, rate_high = 0.0;
    bool never = false, unbounded = false;
    int tag = 0;
    for (std::size_t c = 0; c < curves.size(); ++c) {
        std::string ert, rate;
        const curve_style style = style_of(c);
        for (const response_point& p : curves[c].points) {
            const setting_summary& s = *p.summary;
            const std::string at = gnuplot_figure(x.x_of(p.x, c));
            rate += at + " " + gnuplot_figure(s.success_rate) + " " + gnuplot_figure(s.success_interval.low) + " " +
                    gnuplot_figure(s.success_interval.high) + "\n";
            rate_low = std::min(rate_low, s.success_interval.low);
            rate_high = std::max(rate_high, s.success_interval.high);
            if (std::isnan(s.ert)) {  // unknown: nothing to draw, the line breaks
                ert += "\n";
                continue;
            }
            const double low = s.ert_interval.low;
            const bool low_shown = std::isfinite(low) && low > 0;
            if (!reached(s)) {
                // No success: the ert is infinite. A mark at the top of the frame, and the
                // lower bound as an arrow up to it; the line breaks here.
                never = true;
                ert += "\n";
                marks += "set label " + std::to_string(++tag) + " '' at first " + at +
                         ", graph 1 point pointtype 8 pointsize 1.6 linecolor rgb '" + style.colour + "' front\n";
                if (low_shown) {
                    unbounded = true;
                    marks += "set arrow " + std::to_string(tag) + " from first " + at + ", first " +
                             gnuplot_figure(low) + " to first " + at +
                             ", graph 1 head filled size screen 0.01,25 linecolor rgb '" + style.colour + "'\n";
                }
                continue;
            }
            const bool bounded = std::isfinite(s.ert_interval.high);
            ert += at + " " + gnuplot_figure(s.ert) + " " + gnuplot_figure(low_shown ? low : s.ert) + " " +
                   gnuplot_figure(bounded ? s.ert_interval.high : s.ert) + "\n";
            if (!bounded) {
                // No upper bound: an arrow from the ert to the top of the frame.
                unbounded = true;
                marks += "set arrow " + std::to_string(++tag) + " from first " + at + ", first " +
                         gnuplot_figure(s.ert) + " to first " + at +
                         ", graph 1 head filled size screen 0.01,25 linecolor rgb '" + style.colour + "'\n";
            }
        }
        const std::string n = std::to_string(c + 1), with = " with yerrorlines linewidth 1.5 " + gnuplot_style(c);
        script += "$rate" + n + " << EOD\n" + rate + "EOD\n";
        if (ert.find_first_not_of('\n') != std::string::npos) {
            script += "$ert" + n + " << EOD\n" + ert + "EOD\n";
            ert_plot += ", $ert" + n + with + " notitle";
        }
        rate_plot += ", $rate" + n + with + " notitle";
        // A curve without any success still has its place in the legend.
        key_plot += ", keyentry" + with + " title " + gnuplot_quoted(titles[c]);
    }
    if (never)
        key_plot +=
            ", keyentry with points pointtype 8 pointsize 1.6 linecolor rgb '#000000' title 'no run reached the goal'";
    if (unbounded) key_plot += ", keyentry with vectors head filled linecolor rgb '#000000' title 'no upper bound'";
    // Every plot has something besides legend entries (gnuplot cannot plot those alone).
    ert_plot = "plot NaN notitle" + ert_plot;
    rate_plot = "plot NaN notitle" + rate_plot;
    key_plot = "plot NaN notitle" + key_plot;
    // The success axis fits the rates and their intervals, to the tenth.
    if (rate_low > rate_high) rate_low = 0.0, rate_high = 1.0;
    rate_low = std::max(0.0, std::floor(rate_low * 10 + 1e-9) / 10);
    rate_high = std::min(1.0, std::ceil(rate_high * 10 - 1e-9) / 10);
    if (rate_high - rate_low < 0.1) rate_high = std::min(1.0, rate_low + 0.1), rate_low = rate_high - 0.1;
    const double rate_pad = 0.03 * (rate_high - rate_low);

    const std::string x_title = letter + (x.scale.log ? " (log scale)" : "");
    script += "set multiplot title 'Response to " + letter + ": ert and success rate, 95% intervals as error bars'\n";
    script += "set grid\nset lmargin at screen 0.09\nset rmargin at screen " + gnuplot_figure(right) + "\n";
    if (x.scale.log) script += "set logscale x\n";
    script += range("x", x.scale.from_axis(x.scale.low), x.scale.from_axis(x.scale.high));
    script += "set tmargin at screen 0.9\nset bmargin at screen 0.56\nset key off\n";
    script += "set xlabel '" + x_title + "'\nset ylabel 'ert (" + unit_text(summaries) +
              ", log scale)'\nset logscale y\n";
    script += range("y", y.from_axis(y.low) / 1.5, y.from_axis(y.high) * 1.5);
    bool any_reached = false;
    for (const response_curve& c : curves)
        for (const response_point& p : c.points) any_reached = any_reached || reached(*p.summary);
    if (!any_reached && marks.find("set arrow") == std::string::npos)  // no figure to put on the axis
        script += "set label 1000 'no setting reached the goal' at graph 0.5, graph 0.5 center\nset format y ''\n";
    script += marks + ert_plot + "\n";
    script += "unset label\nunset arrow\nunset logscale y\nset format y '% h'\n";
    script += "set tmargin at screen 0.45\nset bmargin at screen 0.09\nset ylabel 'success rate'\n";
    script += range("y", rate_low - rate_pad, rate_high + rate_pad);
    script += rate_plot + "\n";
    // The legend in a frame of its own beside both panels, so that it may take their whole
    // height.
    if (key.shown)
        script += "set lmargin at screen " + gnuplot_figure(right + 0.01) + "\nset rmargin at screen 0.99\n"
                  "set tmargin at screen 0.9\nset bmargin at screen 0.09\nunset border\nunset tics\nunset grid\n"
                  "unset xlabel\nunset ylabel\nunset logscale\nset xrange [0:1]\nset yrange [0:1]\n" +
                  key_lines(key, 0.9) + key_plot + "\n";
    return script + "unset multiplot\n";
}

}  // namespace views
