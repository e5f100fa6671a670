#pragma once
// Charts as inline SVG for the report, drawn by the reader itself (no gnuplot): panels
// with axes of readable ticks, and one group per curve in each panel, which the page's
// script hides and shows by a click on the curve's key (data-s, the curve's number),
// with points that tell their figures on hover (class "pt" or "hit", the text in their
// title). A chart is a <figure class="chart"> with the SVG, its legend in HTML below it
// (one key per curve, so that it wraps at any width) and a caption. Any section of the
// report may draw with it and gets the same keys and hovering.
//
// A chart of many curves may draw some marks (quartile bands, interval bars) as details:
// class "detail", shown at first for the curves marked data-best, and by the page's script
// for every curve shown when few are (report_script.hpp).
//
// Sizes are in the SVG's units: the image is kWidth units wide and scales with its box
// down to the width of a narrow window, so the text, kFontSize units, stays at 11 pixels
// or more in a window of 800.
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "views/styles.hpp"

namespace views {

inline constexpr double kChartWidth = 760;
inline constexpr double kChartFontSize = 13;

// An axis: a linear or log scale between two figures, the low one at the left or the
// bottom (at the right when reversed).
struct chart_axis {
    bool log = false;
    double low = 0.0, high = 1.0;
    bool reversed = false;
    std::string title;
    // A value axis whose figures are read from 0 (a fraction, a rate): when its scale
    // starts above 0 the title says so and its line shows a break.
    bool from_zero = false;
    // Ticks at these figures only (a parameter's values), as many as fit; empty: chosen.
    std::vector<double> values;
};

struct axis_tick {
    double value = 0.0;
    std::string label;  // empty: a minor tick, a line of the grid only
};

// A tick's label: whole numbers up to 99999 as digits ("1000", "20000"), larger ones as
// "2e5" or "2.5e6", smaller ones with up to 3 significant digits ("0.05", "2.5").
std::string tick_label(double v);

// The ticks of an axis `length` units long, horizontal or vertical: on a log scale 1 to 9,
// or 1, 2, 3 and 5, or 1, 2 and 5, or 1 and 3, or 1 per decade, the densest whose labels
// do not touch (minor ticks at every 1 to 9 of a decade when they are not too close);
// decades farther apart when even those touch, and a linear scale's ticks when the axis
// spans less than two of the marks. On a linear scale 1, 2, 2.5 or 5 times a power of ten
// apart. At the axis' own values when it has them, each labelled when its label stands
// apart from the last one labelled.
std::vector<axis_tick> axis_ticks(const chart_axis& axis, double length, bool horizontal);

// The title an axis shows: its own, and " (axis from F, not 0)" for a value axis that
// starts above 0, F its first labelled tick.
std::string axis_title(const chart_axis& axis, const std::vector<axis_tick>& ticks);

// A figure in the SVG's units, to a tenth.
std::string svg_number(double v);

// The mark of a point.
enum class point_shape { dot, open_triangle };

// Whether a mark is always drawn, or a detail (shown at first, or not).
enum class detail { none, shown, hidden };

// One panel of a chart: a frame and its two axes, and a strip beside the frame (above or
// below it) for what the value axis cannot show: a setting that never reached the goal
// (its ert is infinite), a run at the goal (it prints no distance).
struct chart_strip {
    bool above = true;
    std::string label;  // empty: no strip
};

class svg_chart {
public:
    // A chart `height` units high; `id` names its figure in the page.
    svg_chart(std::string id, double height);

    // Adds a panel whose frame lies at left, top, width, height; returns its number.
    std::size_t add_panel(chart_axis x, chart_axis y, double left, double top, double width, double height,
                          chart_strip strip = {}, bool x_labels = true);
    double x_of(std::size_t panel, double v) const;
    double y_of(std::size_t panel, double v) const;  // clamped to the frame
    double strip_y(std::size_t panel) const;         // the middle of the panel's strip
    double frame_top(std::size_t panel) const;
    double frame_bottom(std::size_t panel) const;

    // Drawing into curve `curve` (its style is style_of(curve)) of a panel, in figures.
    // A line through the points (a step curve holds each value to the next x); a point
    // whose figure is not finite breaks it. `ys` may be given in the SVG's units already
    // (`in_units`: a point in a strip).
    void line(std::size_t panel, std::size_t curve, const std::vector<std::pair<double, double>>& points, bool steps,
              bool in_units = false);
    // A band between two lines given in the SVG's units, under every curve: a detail.
    void band(std::size_t panel, std::size_t curve, const std::vector<std::pair<double, double>>& upper,
              const std::vector<std::pair<double, double>>& lower, bool shown);
    // A point at a figure (x) and a place (y in the SVG's units) that tells `tip` on
    // hover: drawn, or only there to be found by the pointer (`visible` false).
    void point(std::size_t panel, std::size_t curve, double x, double y_units, const std::string& tip, bool visible,
               point_shape shape = point_shape::dot);
    // An error bar at x from one figure to another; an infinite upper one ends at the top
    // of the frame in an arrowhead.
    void error_bar(std::size_t panel, std::size_t curve, double x, double low, double high,
                   detail kind = detail::none);

    // The legend: one key per curve, and lines under it (HTML, already escaped).
    void set_keys(std::vector<std::string> labels);
    void add_note(std::string html);

    // The figure: the SVG, the legend and the caption (text, escaped here).
    std::string html(const std::string& caption) const;

private:
    struct panel {
        chart_axis x, y;
        double left, top, width, height;
        chart_strip strip;
        bool x_labels;
    };
    std::string frame_svg(const panel& p) const;
    std::string& layer(std::size_t panel, std::size_t curve);
    double x_in(const panel& p, double v) const;
    double y_in(const panel& p, double v) const;

    std::string id_;
    double height_;
    std::vector<panel> panels_;
    std::map<std::pair<std::size_t, std::size_t>, std::string> layers_;  // by panel and curve
    std::map<std::pair<std::size_t, std::size_t>, std::string> bands_;   // drawn under every curve
    std::vector<std::string> keys_, notes_;
};

// The colour and dash of a curve as SVG attributes.
std::string svg_stroke(std::size_t curve, double width = 2);

}  // namespace views
