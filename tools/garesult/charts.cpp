/*
 * Turns setting summaries into curves and draws them either as a character grid or as a gnuplot
 * script. ecdf_curves gives the fraction of runs that succeeded by each generation, and
 * response_curves gives one parameter's effect with the others held fixed. The text and script
 * forms of a chart take their curves from the same function, so they agree on grouping and labels.
 * Parameters are addressed throughout by their index in kLetters. Response points hold pointers
 * into the summaries, which must therefore stay alive and unmoved while the curves are used.
 */
#include "garesult/charts.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

#include "garesult/report.hpp"
#include "garesult/results_reader.hpp"

namespace garesult {

namespace {

// The order is shared with the field list in value_of; changing one without the other would print
// a value under the wrong letter.
constexpr const char* kLetters[] = {"K", "G", "E", "M", "C", "T"};
// There are 61 marks: curve 0 is '1', curve 9 is 'a', curve 35 is 'A' and curve 60 is 'Z'. Later
// curves all share '#'.
constexpr std::string_view kMarks = "123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int kWidth = 64, kHeight = 16;
// More curves than this make a legend taller than the plot: it is left out (the text
// chart and the report's table still name every setting).
constexpr std::size_t kLegendCurves = 30;

char mark_of(std::size_t i) { return i < kMarks.size() ? kMarks[i] : '#'; }

// The index is not checked and must be below the number of letters. The reference returned points
// into the summary.
const std::string& value_of(const setting_summary& s, std::size_t index) {
    const parameter_fields& f = s.values;
    const std::string* fields[] = {&f.capacity, &f.goal, &f.error_level, &f.mutation, &f.crossover, &f.transcription};
    return *fields[index];
}

std::optional<double> number(const std::string& text) {
    double v = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be a finite number: "10x" stops before the end, and "inf" or "nan" parse
    // but are refused, since neither has a place on an axis.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string shown_value(const std::string& text) { return text.empty() ? "?" : text; }

// Seventeen significant digits are enough for gnuplot to read back exactly the same double.
std::string g17(double v) {
    char t[64];
    std::snprintf(t, sizeof t, "%.17g", v);
    return t;
}

// A title inside gnuplot's single quotes, where only the quote itself needs doubling.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : visible_text(text)) {
        // "it's" becomes 'it''s', which gnuplot reads as a single quote inside the string.
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// Turns off enhanced text, in which gnuplot would read characters such as '_' and '^' in a label
// as markup. It changes the current terminal, so it follows the terminal line.
std::string script_head(image_kind kind) { return std::string(terminal_of(kind)) + "set termoption noenhanced\n"; }

// A grid of marks with labelled rows; `cells` are (column, row, series) with row 0 on top.
void print_grid(std::ostream& out, const std::vector<std::string>& grid, const std::vector<std::string>& row_labels,
                const std::string& left, const std::string& right, const std::string& x_title) {
    constexpr std::size_t kLabelWidth = 9;
    // Labels are aligned right in nine columns. The min keeps the unsigned subtraction from
    // wrapping when a label is longer, which then only pushes its row to the right.
    for (std::size_t r = 0; r < grid.size(); ++r)
        out << std::string(kLabelWidth - std::min(kLabelWidth, row_labels[r].size()), ' ') << row_labels[r] << " |"
            << grid[r] << '\n';
    // Takes the width from the first row, so the grid must have at least one.
    const std::size_t width = grid.front().size();
    // Nine label columns and one space put the '+' straight under the '|' of the rows.
    out << std::string(kLabelWidth + 1, ' ') << '+' << std::string(width, '-') << '\n';
    std::string axis = left;
    // The right label ends at the grid's edge: with width 64, "1" and "500" have 60 spaces between
    // them. Equal ends are printed once.
    if (right != left) axis += std::string(width - std::min(width, left.size() + right.size()), ' ') + right;
    out << std::string(kLabelWidth + 2, ' ') << axis << "  " << x_title << '\n';
}

void put(std::vector<std::string>& grid, long column, long row, char mark) {
    // Marks outside the grid are dropped, so callers need not clamp their rounded positions.
    if (row < 0 || column < 0 || row >= static_cast<long>(grid.size()) ||
        column >= static_cast<long>(grid.front().size()))
        return;
    char& cell = grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    // A cell that holds another curve's mark becomes '*' and stays so; a curve meeting its own
    // mark leaves it alone.
    cell = (cell == ' ' || cell == mark) ? mark : '*';
}

std::string short_number(double v) {
    char t[32];
    std::snprintf(t, sizeof t, "%.3g", v);
    return t;
}

}  // namespace

// Styles repeat after kStyledCurves. The n / 10 terms shift dash and point for curves of one
// colour: n = 2, 12 and 22 all take colour 2, but dashes 2, 1 and 0 and points 2, 5 and 8 of the
// tables.
curve_style style_of(std::size_t curve) {
    static constexpr const char* kColours[] = {"#1f5fbf", "#e06c00", "#2e9e44", "#c8102e", "#7b3fb5",
                                               "#8c5a2b", "#e0489b", "#4d4d4d", "#a3a300", "#00a0b8"};
    static constexpr const char* kDashes[] = {"1", "(8,5)", "(2,4)"};
    static constexpr int kPoints[] = {7, 5, 9, 11, 13, 1, 2, 3, 4, 6};
    const std::size_t n = curve % kStyledCurves;
    // Curves n and n + 10 share a colour; their dash types differ by one or two steps.
    return {kColours[n % 10], kDashes[(n + n / 10) % 3], kPoints[(n + 3 * (n / 10)) % 10]};
}

// A fragment for a plot clause. The colour is quoted, while the dash type must not be: gnuplot
// reads (8,5) as a pattern of dash and gap lengths.
std::string gnuplot_style(std::size_t curve) {
    const curve_style s = style_of(curve);
    return std::string("linecolor rgb '") + s.colour + "' dashtype " + s.dash + " pointtype " +
           std::to_string(s.point);
}

// The match is exact and depends on case; anything else gives no index.
std::optional<std::size_t> parameter_index(const std::string& letter) {
    for (std::size_t i = 0; i < std::size(kLetters); ++i)
        if (letter == kLetters[i]) return i;
    return std::nullopt;
}

const char* parameter_letter(std::size_t index) { return kLetters[index]; }

bool parameter_varies(const std::vector<setting_summary>& summaries, std::size_t index) {
    // Values are compared as text, so "1" and "1.0" count as different. With no summaries the loop
    // body never runs and front() is not reached.
    for (const setting_summary& s : summaries)
        if (value_of(s, index) != value_of(summaries.front(), index)) return true;
    return false;
}

// Only the parameters that differ are named: two settings that differ in G alone are labelled
// "G=10" and "G=20". The labels stand at the same positions as the summaries.
std::vector<std::string> setting_labels(const std::vector<setting_summary>& summaries) {
    std::vector<std::string> labels(summaries.size());
    bool any = false;
    for (std::size_t p = 0; p < std::size(kLetters); ++p) {
        if (!parameter_varies(summaries, p)) continue;
        any = true;
        for (std::size_t i = 0; i < summaries.size(); ++i)
            labels[i] += (labels[i].empty() ? "" : " ") + std::string(kLetters[p]) + "=" +
                         shown_value(value_of(summaries[i], p));
    }
    // Nothing varies, as with a single setting, so the full settings text serves as the label.
    if (!any)
        for (std::size_t i = 0; i < summaries.size(); ++i) labels[i] = summaries[i].settings;
    // Settings the cut made alike in every value still differ in their texts.
    std::map<std::string, int> seen;
    for (const std::string& l : labels) ++seen[l];
    // A label shared by several settings would not tell them apart, so each of them gets its full
    // text. The counts were completed first, so replacing one label does not affect the test for
    // the next.
    for (std::size_t i = 0; i < summaries.size(); ++i)
        if (seen[labels[i]] > 1) labels[i] = summaries[i].settings;
    return labels;
}

// Each curve is a running total over the generations, divided by all runs including the misses.
// With 10 runs, 2 successes at generation 5 and 3 at 8, the steps are (5, 0.2) and (8, 0.5).
// Settings with equal steps share one curve and have their labels joined.
std::vector<ecdf_curve> ecdf_curves(const std::vector<setting_summary>& summaries) {
    const std::vector<std::string> labels = setting_labels(summaries);
    std::vector<ecdf_curve> curves;
    std::map<std::vector<std::pair<double, double>>, std::size_t> seen;  // steps -> curve
    for (std::size_t i = 0; i < summaries.size(); ++i) {
        const setting_summary& s = summaries[i];
        std::vector<std::pair<double, double>> steps;
        std::uint64_t reached = 0;
        for (const auto& [generation, count] : s.counts.successes) {
            reached += count;
            steps.emplace_back(generation, static_cast<double>(reached) / static_cast<double>(s.runs));
        }
        // Settings without any success are not merged, so each keeps its own legend line saying
        // so.
        if (!steps.empty()) {
            // The map stores the position the curve is about to take, and copies the steps before
            // they are moved into the curve below.
            const auto [same, added] = seen.try_emplace(steps, curves.size());
            if (!added) {
                curves[same->second].label += ", " + labels[i];
                continue;
            }
        }
        curves.push_back({labels[i], std::move(steps)});
    }
    for (std::size_t c = 0; c < curves.size(); ++c)
        if (curves[c].label.find(", ") != std::string::npos && !curves[c].steps.empty())
            curves[c].label += " (the same curve)";
    return curves;
}

// Settings that agree in every parameter except `index` form one curve, in order of first
// appearance. Each point keeps the address of its summary, so the vector passed in must outlive
// the result.
std::vector<response_curve> response_curves(const std::vector<setting_summary>& summaries, std::size_t index) {
    std::vector<response_curve> curves;
    std::map<std::string, std::size_t> by_others;
    bool varies[std::size(kLetters)];
    for (std::size_t p = 0; p < std::size(kLetters); ++p) varies[p] = parameter_varies(summaries, p);
    for (const setting_summary& s : summaries) {
        // A value that is not a finite number has no position on the x axis, so its setting is
        // left out of the curves.
        const std::optional<double> x = number(value_of(s, index));
        if (!x) continue;
        std::string key, label;
        for (std::size_t p = 0; p < std::size(kLetters); ++p) {
            if (p == index) continue;
            // The key holds all other parameters, the label only those that vary. The separator
            // keeps neighbouring values apart: without it "1" then "23" would equal "12" then "3".
            key += value_of(s, p) + "|";
            if (varies[p])
                label += (label.empty() ? "" : " ") + std::string(kLetters[p]) + "=" + shown_value(value_of(s, p));
        }
        const auto [it, added] = by_others.try_emplace(key, curves.size());
        // An empty label means that no other parameter varies, so there is only this one curve.
        if (added) curves.push_back({label.empty() ? std::string("all settings") : label, {}});
        curves[it->second].points.push_back({*x, &s});
    }
    // Points come in the order of the summaries but are drawn and listed by rising x. The stable
    // sort keeps equal x values in their original order.
    for (response_curve& c : curves)
        std::stable_sort(c.points.begin(), c.points.end(),
                         [](const response_point& a, const response_point& b) { return a.x < b.x; });
    return curves;
}

void draw_ecdf_text(std::ostream& out, const std::vector<setting_summary>& summaries) {
    const std::vector<ecdf_curve> curves = ecdf_curves(summaries);
    out << "Runs that reached the goal by each generation (fraction of all runs; generation on a log scale)\n";
    double low = 0, high = 0;
    bool any = false;
    for (const ecdf_curve& c : curves)
        for (const auto& [g, f] : c.steps)
            if (g >= 1) {
                const double l = std::log10(g);
                if (!any) low = high = l;
                any = true;
                low = std::min(low, l);
                high = std::max(high, l);
            }
    if (any) {
        // Successes at one generation only would leave an axis of no width, so it is stretched to
        // one decade: generation 100 gives an axis from 100 to 1000.
        if (high - low < 1e-9) high = low + 1.0;
        std::vector<std::string> grid(kHeight, std::string(kWidth, ' '));
        for (std::size_t c = 0; c < curves.size(); ++c) {
            std::size_t next = 0;
            double fraction = 0.0;
            for (int col = 0; col < kWidth; ++col) {
                // Column 0 stands for 10^low and the last column for 10^high, with equal ratios in
                // between.
                const double g = std::pow(10.0, low + (high - low) * col / (kWidth - 1));
                // The power of a logarithm can come out slightly below the generation it started
                // from. The small tolerance keeps the last column from missing the final step.
                while (next < curves[c].steps.size() && curves[c].steps[next].first <= g * (1 + 1e-12))
                    fraction = curves[c].steps[next++].second;
                // Before its first success a curve draws nothing, rather than a line along zero.
                if (next == 0) continue;
                // Fraction 1 lands on row 0 and 0 on row 15. One half gives 7.5, which lround
                // takes to row 8, the row labelled 0.5.
                put(grid, col, std::lround((1.0 - fraction) * (kHeight - 1)), mark_of(c));
            }
        }
        std::vector<std::string> labels(kHeight);
        labels[0] = "1.0";
        labels[kHeight / 2] = "0.5";
        labels[kHeight - 1] = "0.0";
        print_grid(out, grid, labels, short_number(std::pow(10.0, low)), short_number(std::pow(10.0, high)),
                   "generation");
    } else {
        out << "  (no run reached the goal)\n";
    }
    // Every curve is listed, also those with nothing in the grid.
    for (std::size_t c = 0; c < curves.size(); ++c) {
        out << "  " << mark_of(c) << "  " << visible_text(curves[c].label);
        if (curves[c].steps.empty()) out << ": no run reached the goal";
        out << '\n';
    }
    if (curves.size() > 1) out << "  *  more than one curve\n";
}

// Draws the points with a finite, positive ert on a linear x axis and a logarithmic y axis, then
// lists every point in figures, including those the grid could not show.
void draw_response_text(std::ostream& out, const std::vector<setting_summary>& summaries, std::size_t index) {
    const std::vector<response_curve> curves = response_curves(summaries, index);
    const char* letter = kLetters[index];
    out << "ert (log scale) against " << letter << "\n";
    double x_low = 0, x_high = 0, y_low = 0, y_high = 0;
    bool any = false;
    for (const response_curve& c : curves)
        for (const response_point& p : c.points)
            if (std::isfinite(p.summary->ert) && p.summary->ert > 0) {
                const double y = std::log10(p.summary->ert);
                if (!any) x_low = x_high = p.x, y_low = y_high = y;
                any = true;
                x_low = std::min(x_low, p.x), x_high = std::max(x_high, p.x);
                y_low = std::min(y_low, y), y_high = std::max(y_high, y);
            }
    if (any) {
        // Equal ert values would make the division below 0/0. Half a decade on each side puts them
        // at mid-height.
        if (y_high - y_low < 1e-9) y_low -= 0.5, y_high += 0.5;
        std::vector<std::string> grid(kHeight, std::string(kWidth, ' '));
        for (std::size_t c = 0; c < curves.size(); ++c)
            for (const response_point& p : curves[c].points) {
                if (!(std::isfinite(p.summary->ert) && p.summary->ert > 0)) continue;
                // A single x value goes to the left column instead of dividing by zero.
                const double fx = x_high == x_low ? 0.0 : (p.x - x_low) / (x_high - x_low);
                // Row 0 is the top, so the largest ert gives 0. On a range from 100 to 10000, an
                // ert of 1000 gives 0.5 and row 8.
                const double fy = (y_high - std::log10(p.summary->ert)) / (y_high - y_low);
                put(grid, std::lround(fx * (kWidth - 1)), std::lround(fy * (kHeight - 1)), mark_of(c));
            }
        std::vector<std::string> labels(kHeight);
        labels[0] = short_number(std::pow(10.0, y_high));
        labels[kHeight - 1] = short_number(std::pow(10.0, y_low));
        print_grid(out, grid, labels, short_number(x_low), short_number(x_high), letter);
    } else {
        out << "  (no setting reached the goal)\n";
    }
    for (std::size_t c = 0; c < curves.size(); ++c) {
        out << "  " << mark_of(c) << "  " << visible_text(curves[c].label) << '\n';
        for (const response_point& p : curves[c].points) {
            const setting_summary& s = *p.summary;
            out << "       " << letter << "=" << visible_text(value_of(s, index)) << ": ert " << fixed_text(s.ert, 2)
                << " (" << fixed_text(s.ert_interval.low, 2) << ".." << fixed_text(s.ert_interval.high, 2)
                << "), success rate " << fixed_text(s.success_rate, 3) << " ("
                << fixed_text(s.success_interval.low, 4) << ".." << fixed_text(s.success_interval.high, 4) << ")\n";
        }
    }
    if (curves.size() > 1) out << "  *  more than one curve\n";
}

std::string ecdf_script(const std::vector<setting_summary>& summaries, image_kind kind) {
    const std::vector<ecdf_curve> curves = ecdf_curves(summaries);
    std::string script = script_head(kind) +
                         "set title 'Runtime distribution: runs that reached the goal by each generation'\n"
                         "set xlabel 'generation (log scale)'\n"
                         "set ylabel 'fraction of all runs'\n"
                         "set logscale x\n"
                         "set yrange [0:1.05]\n"
                         "set grid\n";
    // Beyond kLegendCurves the key is switched off, here and in the response chart.
    script += curves.size() > kLegendCurves ? "set key off\n" : "set key outside right\n";
    std::string plot;
    // One common right end for all curves, taken from the highest generation among the misses of
    // any setting. It starts at 1, the lowest generation drawn.
    double last_limit = 1.0;
    for (const setting_summary& s : summaries)
        if (!s.counts.misses.empty()) last_limit = std::max(last_limit, s.counts.misses.rbegin()->first);
    for (std::size_t c = 0; c < curves.size(); ++c) {
        // Each curve rises from 0 at its first success and holds its last fraction out to
        // the largest generation limit of the misses.
        std::string data;
        // The first point is preceded by the same generation at 0, so the curve rises from the
        // axis. Steps at 5 (0.2) and 8 (0.5) with a limit of 100 give the points (5, 0), (5, 0.2),
        // (8, 0.5) and (100, 0.5).
        for (const auto& [g, f] : curves[c].steps)
            if (g >= 1) data += (data.empty() ? g17(g) + " 0\n" : std::string()) + g17(g) + " " + g17(f) + "\n";
        if (!data.empty() && last_limit > curves[c].steps.back().first)
            data += g17(last_limit) + " " + g17(curves[c].steps.back().second) + "\n";
        // A curve without points gets no block and no plot clause, so the block numbers may skip;
        // each clause still names its own block.
        if (data.empty()) continue;
        const std::string block = "$ecdf" + std::to_string(c + 1);
        script += block + " << EOD\n" + data + "EOD\n";
        plot += (plot.empty() ? "plot " : ", ") + block + " with steps linewidth 2 title " + quoted(curves[c].label);
    }
    if (plot.empty()) {
        // Nothing reached the goal: an empty frame that says so.
        script += "set xrange [1:10]\nset label 1 'no run reached the goal' at graph 0.5, graph 0.5 center\n";
        plot = "plot NaN notitle";
    }
    return script + plot + "\n";
}

// Builds two panels from the same curves: ert above, success rate below. The data blocks are
// written into the script before the plot commands that name them.
std::string response_script(const std::vector<setting_summary>& summaries, std::size_t index, image_kind kind) {
    const std::vector<response_curve> curves = response_curves(summaries, index);
    const std::string letter = kLetters[index];
    std::string script = script_head(kind);
    std::string ert_plot, rate_plot;
    bool any_ert = false;
    bool positive = true;
    double low = 0, high = 0;
    for (const response_curve& c : curves)
        for (const response_point& p : c.points) {
            positive = positive && p.x > 0;
            // Both bounds at 0 mean that no point has been seen yet. That is enough because the
            // bounds are used only when every x is above 0.
            low = std::min(low == 0 && high == 0 ? p.x : low, p.x);
            high = std::max(high, p.x);
        }
    for (std::size_t c = 0; c < curves.size(); ++c) {
        std::string ert, rate;
        for (const response_point& p : curves[c].points) {
            const setting_summary& s = *p.summary;
            // The columns are x, value, lower end and upper end, the order that yerrorlines reads.
            // The rate is written for every point, whether or not its ert is finite.
            rate += g17(p.x) + " " + g17(s.success_rate) + " " + g17(s.success_interval.low) + " " +
                    g17(s.success_interval.high) + "\n";
            // A setting with an infinite ert is missing from the upper panel but still appears in
            // the lower one.
            if (!std::isfinite(s.ert)) continue;
            // An unbounded upper end is drawn up to the top of the frame.
            const double top = std::isfinite(s.ert_interval.high) ? s.ert_interval.high : s.ert * 1e6;
            ert += g17(p.x) + " " + g17(s.ert) + " " + g17(s.ert_interval.low) + " " + g17(top) + "\n";
        }
        const std::string n = std::to_string(c + 1);
        script += "$rate" + n + " << EOD\n" + rate + "EOD\n";
        rate_plot += (rate_plot.empty() ? "plot " : ", ") + std::string("$rate") + n +
                     " with yerrorlines title " + quoted(curves[c].label);
        if (!ert.empty()) {
            any_ert = true;
            script += "$ert" + n + " << EOD\n" + ert + "EOD\n";
            ert_plot += (ert_plot.empty() ? "plot " : ", ") + std::string("$ert") + n +
                        " with yerrorlines title " + quoted(curves[c].label);
        }
    }
    // A logarithmic x axis is used only when the values span at least a factor of 100: 10 to 1000
    // qualifies, 10 to 500 stays linear. Set before the multiplot, it holds for both panels.
    if (positive && high >= 100 * low) script += "set logscale x\n";
    script += "set multiplot layout 2,1 title 'Response to " + letter + " (95% intervals as error bars)'\n";
    script += curves.size() > kLegendCurves ? "set key off\n" : "set key outside right\n";
    // The offsets leave a twentieth of the frame free on the left and right, so the error bars of
    // the outermost points do not lie on the border.
    script += "set grid\nset offsets graph 0.05, graph 0.05, 0, 0\nset xlabel '" + letter + "'\n";
    script += "set ylabel 'ert (generations, log scale)'\nset logscale y\n";
    // Without any finite ert the panel is still plotted, as an empty frame with a note, so that
    // the success rate stays in the lower half. The note is removed afterwards or it would show
    // there too.
    if (any_ert) script += ert_plot + "\n";
    else script += "set label 1 'no setting reached the goal' at graph 0.5, graph 0.5 center\nplot NaN notitle\nunset label 1\n";
    // Settings carry over from one panel to the next, so the logarithmic y axis has to be undone.
    // The fixed range comes only now because it would be wrong for the ert panel.
    script += "unset logscale y\nset ylabel 'success rate'\nset yrange [0:1.05]\n";
    script += rate_plot.empty() ? "plot NaN notitle\n" : rate_plot + "\n";
    return script + "unset multiplot\n";
}

}  // namespace garesult
