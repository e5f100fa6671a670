#include "views/convergence_chart.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "statistics/portable_math.hpp"
#include "statistics/quantile.hpp"
#include "views/files.hpp"
#include "views/styles.hpp"

namespace views {

namespace {

using reading::convergence_curve;
using reading::progress_point;

std::string format_g(double v, const char* format = "%.6g") {
    if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

struct extent {
    std::int64_t first = 0, last = 0;
    double low = 0.0, high = 0.0;  // log10 of the smallest and largest values shown
    // Those values themselves, which 10^low and 10^high give back only to within a few
    // units in their last place.
    double low_value = 0.0, high_value = 0.0;
    bool any = false;
    std::size_t beyond = 0;  // points outside low..high, drawn at the edge
};

// The generations of every point, and the distances of the bulk of them: a point more than
// three interquartile ranges (and at least two decades) beyond the quartiles, such as a
// child that landed near the extremes of the number format, is drawn at the edge instead
// of squashing every curve.
extent extent_of(const std::vector<convergence_curve>& curves) {
    extent e;
    std::vector<double> levels;
    for (const convergence_curve& c : curves)
        for (const progress_point& p : c.points) {
            const std::optional<double> v = plotted_value(p);
            if (!v) continue;
            levels.push_back(statistics::portable::log10(*v));
            if (!e.any) e = {p.generation, p.generation, 0.0, 0.0, 0.0, 0.0, true, 0};
            e.first = std::min(e.first, p.generation);
            e.last = std::max(e.last, p.generation);
        }
    if (!e.any) return e;
    std::sort(levels.begin(), levels.end());
    const double q1 = statistics::quantile(levels, 0.25), q3 = statistics::quantile(levels, 0.75);
    const double fence = std::max(3 * (q3 - q1), 2.0);
    // gnuplot's log axis overflows near the ends of the double range: 10^±250 at most.
    e.low = std::max({levels.front(), q1 - fence, -250.0});
    e.high = std::min({levels.back(), q3 + fence, 250.0});
    if (e.low > e.high) e.low = e.high = std::clamp(e.low, -250.0, 250.0);
    for (const double l : levels) e.beyond += l < e.low || l > e.high;
    if (e.high - e.low < 1e-9) {  // one level only: give it a decade of room
        e.low -= 0.5;
        e.high += 0.5;
    }
    auto value_at = [&](double level) {
        for (const convergence_curve& c : curves)
            for (const progress_point& p : c.points)
                if (const std::optional<double> v = plotted_value(p); v && statistics::portable::log10(*v) == level)
                    return *v;
        return statistics::portable::exp10(level);
    };
    e.low_value = value_at(e.low);
    e.high_value = value_at(e.high);
    return e;
}

// The cell 0..cells-1 of a fraction 0..1, never outside the chart.
std::size_t cell_of(double fraction, std::size_t cells) {
    const double scaled = std::nearbyint(fraction * static_cast<double>(cells - 1));
    if (!(scaled > 0)) return 0;
    if (scaled >= static_cast<double>(cells - 1)) return cells - 1;
    return static_cast<std::size_t>(scaled);
}

// Labels the top and bottom rows, and the rows between where a power of ten falls.
std::vector<std::string> axis_labels(const extent& e, int height) {
    std::vector<std::string> labels(static_cast<std::size_t>(height));
    const double span = e.high - e.low;
    auto label = [&](std::size_t row, double level) {
        labels[row] = format_g(statistics::portable::exp10(level), "%.3g") + "%";
    };
    label(0, e.high);
    label(static_cast<std::size_t>(height - 1), e.low);
    for (double d = std::ceil(e.low); d <= e.high && height > 4; d += 1.0) {
        const std::size_t row = cell_of((e.high - d) / span, static_cast<std::size_t>(height));
        if (row >= 2 && row + 3 <= static_cast<std::size_t>(height)) label(row, d);
        if (e.high - e.low > 400) break;  // far too many decades for labels between
    }
    return labels;
}

// Rows from the largest distance down; generations from the first to the last.
std::vector<std::string> plotted_grid(const std::vector<convergence_curve>& curves, const extent& e,
                                      std::size_t width, std::size_t height) {
    std::vector<std::string> grid(height, std::string(width, ' '));
    const double span = e.high - e.low;
    const double generations = static_cast<double>(e.last) - static_cast<double>(e.first);
    for (std::size_t c = 0; c < curves.size(); ++c)
        for (const progress_point& p : curves[c].points) {
            const std::optional<double> v = plotted_value(p);
            if (!v) continue;
            const double x =
                generations == 0
                    ? 0.0
                    : (static_cast<double>(p.generation) - static_cast<double>(e.first)) / generations;
            const double y = (e.high - statistics::portable::log10(*v)) / span;
            char& cell = grid[cell_of(y, height)][cell_of(x, width)];
            const char mark = curve_mark(c);
            cell = (cell == ' ' || cell == mark) ? mark : kOverlapMark;
        }
    return grid;
}

void print_chart(std::ostream& out, const std::vector<std::string>& grid, const std::vector<std::string>& labels,
                 const extent& e) {
    constexpr std::size_t kLabelWidth = 11;
    const std::size_t width = grid.front().size();
    for (std::size_t r = 0; r < grid.size(); ++r)
        out << std::string(kLabelWidth - std::min(kLabelWidth, labels[r].size()), ' ') << labels[r] << " |" << grid[r]
            << '\n';
    out << std::string(kLabelWidth + 1, ' ') << '+' << std::string(width, '-') << '\n';
    const std::string first = std::to_string(e.first), last = std::to_string(e.last);
    std::string axis = first;
    if (e.last != e.first) axis += std::string(width - std::min(width, first.size() + last.size()), ' ') + last;
    out << std::string(kLabelWidth + 2, ' ') << axis << "  generation\n";
}

std::size_t unplotted_lines(const convergence_curve& c) {
    return static_cast<std::size_t>(
        std::count_if(c.points.begin(), c.points.end(), [](const progress_point& p) { return !plotted_value(p); }));
}

void describe_curve(std::ostream& out, std::size_t index, const convergence_curve& c) {
    out << "  " << curve_mark(c.same_as == convergence_curve::kOwn ? index : c.same_as) << "  experiment " << index + 1
        << ": ";
    if (c.same_as != convergence_curve::kOwn) {
        out << "the same as experiment " << c.same_as + 1 << '\n';
        return;
    }
    if (c.points.empty()) {
        out << "no progress line (it ended in its first generation)\n";
        return;
    }
    // The sizes of the percentages, as the chart plots them (a negative goal gives
    // negative percentages).
    out << c.points.size() << " progress line" << (c.points.size() == 1 ? "" : "s") << ", generations "
        << c.points.front().generation << ".." << c.points.back().generation << ", "
        << format_g(std::fabs(c.points.front().percent)) << "% to " << format_g(std::fabs(c.points.back().percent))
        << "%";
    if (const std::size_t hidden = unplotted_lines(c); hidden > 0)
        out << " (" << hidden << " at 0% or Inf%, not on the chart)";
    out << '\n';
}

}  // namespace

std::optional<double> plotted_value(const progress_point& p) {
    const double v = std::fabs(p.percent);
    if (!(v > 0.0) || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string nothing_to_plot(const std::vector<convergence_curve>& curves) {
    std::size_t lines = 0, infinite = 0;
    for (const convergence_curve& c : curves)
        for (const progress_point& p : c.points) {
            if (plotted_value(p)) return "";
            ++lines;
            if (std::isinf(p.percent)) ++infinite;
        }
    if (lines == 0) return "no progress line to plot";
    if (infinite == lines)
        return "every progress line reads Inf% (a goal of 0 has no percentage distance); nothing to plot";
    return "no progress line with a finite distance above 0% to plot";
}

void draw_text_chart(std::ostream& out, const std::vector<convergence_curve>& curves, int width, int height) {
    const extent e = extent_of(curves);
    out << "Distance to the goal (% of the goal, log scale) per generation\n";
    if (e.any) {
        const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
        print_chart(out, plotted_grid(curves, e, w, h), axis_labels(e, height), e);
    } else {
        out << "  (no progress line with a distance above 0)\n";
    }
    if (e.beyond > 0)
        out << "  " << e.beyond << " point" << (e.beyond == 1 ? "" : "s")
            << " far beyond the others drawn on the top or bottom row\n";
    for (std::size_t c = 0; c < curves.size(); ++c) describe_curve(out, c, curves[c]);
    if (curves.size() > 1) out << "  " << kOverlapMark << "  more than one experiment\n";
}

std::string gnuplot_script(const std::vector<convergence_curve>& curves, image_kind kind) {
    const extent e = extent_of(curves);
    if (!e.any) throw std::runtime_error("no progress line with a distance above 0 to plot");
    // A log axis when the distances shown span a factor of 10 or more.
    const bool log = e.high - e.low >= 1.0 - 1e-9;
    const double low = e.low_value, high = e.high_value;
    std::string script = terminal_of(kind);
    script +=
        "set termoption noenhanced\n"
        "set title 'Distance to the goal per generation'\n"
        "set xlabel 'generation'\n"
        "set grid\n";
    script += std::string("set ylabel 'distance to the goal (% of the goal") + (log ? ", log scale" : "") + ")'\n";
    char range[128];
    if (log) std::snprintf(range, sizeof range, "set logscale y\nset yrange [%.17g:%.17g]\n", low / 1.25, high * 1.25);
    else std::snprintf(range, sizeof range, "set yrange [%.17g:%.17g]\n", std::max(0.0, low - 0.05 * (high - low)),
                       high + 0.05 * (high - low));
    script += range;
    // The legend names experiments by number only, so thirty of them fit beside the plot
    // in one or two narrow columns.
    std::vector<std::size_t> repeats(curves.size(), 0);
    std::size_t drawn = 0;
    for (std::size_t c = 0; c < curves.size(); ++c) {
        if (curves[c].same_as != convergence_curve::kOwn) ++repeats[curves[c].same_as];
        else if (!curves[c].points.empty()) ++drawn;
    }
    script += drawn > kStyledCurves ? "set key off\n"
                                    : "set key outside right top vertical Left reverse samplen 2 title 'experiment'\n";
    std::string plot;
    for (std::size_t c = 0; c < curves.size(); ++c) {
        std::string data, beyond;
        for (const progress_point& p : curves[c].points)
            if (const std::optional<double> v = plotted_value(p)) {
                // A point beyond the range shown sits on the frame, marked by a triangle.
                const double l = statistics::portable::log10(*v);
                const double shown = l > e.high ? high : l < e.low ? low : *v;
                data += std::to_string(p.generation) + " " + format_g(shown, "%.17g") + "\n";
                if (shown != *v)
                    beyond += std::to_string(p.generation) + " " + format_g(shown, "%.17g") +
                              (l > e.high ? " 9\n" : " 11\n");  // a triangle up or down
            }
        if (data.empty()) continue;
        const std::string block = "$experiment" + std::to_string(c + 1);
        script += block + " << EOD\n" + data + "EOD\n";
        std::string title = std::to_string(c + 1);
        if (repeats[c] > 0) title += " (+" + std::to_string(repeats[c]) + " same)";
        plot += (plot.empty() ? "plot " : ", ") + block + " with linespoints " + gnuplot_style(c) +
                " pointsize 0.6 title '" + title + "'";
        if (!beyond.empty()) {
            script += "$beyond" + std::to_string(c + 1) + " << EOD\n" + beyond + "EOD\n";
            plot += ", $beyond" + std::to_string(c + 1) + " using 1:2:3 with points pointtype variable pointsize 1.8 " +
                    "linecolor rgb '" + style_of(c).colour + "' notitle";
        }
    }
    if (e.beyond > 0)
        plot += ", keyentry with points pointtype 9 pointsize 1.8 linecolor rgb '#000000' title 'beyond the scale'";
    return script + plot + "\n";
}

void write_image(const std::vector<convergence_curve>& curves, const std::string& path, image_kind kind) {
    write_file_safely(path, run_gnuplot(gnuplot_script(curves, kind), kind));
}

}  // namespace views
