/*
 * Turns axes, curves and points given as figures into an HTML figure with inline SVG. The axis
 * functions map a figure to a fraction of its axis and pick ticks whose labels do not collide; the
 * chart scales those fractions to the panels' frames. Drawing calls append markup to strings kept
 * by panel and curve, so a panel has to be added before anything is drawn into it. html() joins
 * the strings in painting order: frame, bands, curves, border. The curve's number ties its style,
 * its group and its legend key together.
 */
#include "views/svg_chart.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "statistics/portable_math.hpp"
#include "views/text.hpp"

namespace views {

namespace {

using statistics::portable::exp10;
using statistics::portable::log10;

// What a label takes along its axis: its width beside another on a horizontal axis (a
// digit is about 0.55 of the font's size), its height on a vertical one; and the room kept
// between two.
double label_room(const std::string& label, bool horizontal) {
    // At font size 13, "1000" takes 4 * 0.56 * 13 + 12 = 41.1 units across, and a label on a
    // vertical axis takes 20. The length is counted in bytes, which equals characters for the
    // ASCII labels of tick_label.
    return horizontal ? static_cast<double>(label.size()) * 0.56 * kChartFontSize + 12 : kChartFontSize + 7;
}

// The place of a figure along an axis, from 0 at its start to 1 at its end.
double place_of(const chart_axis& a, double v) {
    // On a log axis from 1 to 1000, 10 lies at 1/3. The result is not clamped: a figure outside
    // the bounds falls below 0 or above 1, and y_in clamps it where needed.
    double t = a.log ? (log10(v) - log10(a.low)) / (log10(a.high) - log10(a.low)) : (v - a.low) / (a.high - a.low);
    // Bounds that coincide would divide by zero, so everything goes to the middle of the axis.
    // Bounds in the wrong order end here too; direction is expressed by reversed, not by swapping
    // low and high.
    if (!(a.high > a.low)) t = 0.5;
    return a.reversed ? 1.0 - t : t;
}

// Whether neighbouring labels keep their room. Labels are centred on their ticks, so two of them
// need half of the sum of their rooms between centres: 41.1 units for two labels of four digits on
// a horizontal axis. Unlabelled ticks are left out.
bool labels_apart(const chart_axis& a, const std::vector<axis_tick>& ticks, double length, bool horizontal) {
    std::vector<std::pair<double, double>> placed;  // position, room
    for (const axis_tick& t : ticks)
        if (!t.label.empty()) placed.emplace_back(place_of(a, t.value) * length, label_room(t.label, horizontal));
    // Ticks may come in any order, and a reversed axis turns ascending values into descending
    // positions; the comparison of neighbours needs positions that ascend.
    std::sort(placed.begin(), placed.end());
    for (std::size_t i = 1; i < placed.size(); ++i)
        if (placed[i].first - placed[i - 1].first < (placed[i].second + placed[i - 1].second) / 2) return false;
    return true;
}

bool within(const chart_axis& a, double v) {
    const double low = std::min(a.low, a.high), high = std::max(a.low, a.high);
    // The slack keeps marks at the very ends that rounding pushes just outside, as when 3 * 0.1
    // comes out slightly above 0.3.
    const double slack = a.log ? 1e-9 * high : 1e-9 * (high - low);
    return v >= low - slack && v <= high + slack;
}

// Linear ticks from the smallest step of 1, 2, 2.5 or 5 times a power of ten whose labels
// stand apart.
std::vector<axis_tick> linear_ticks(const chart_axis& a, double length, bool horizontal) {
    const double low = std::min(a.low, a.high), high = std::max(a.low, a.high);
    const double span = high - low;
    // With no span there is no step to derive, and log10 of 0 would spoil the base, so a single
    // tick marks the place.
    if (!(span > 0) || !std::isfinite(span)) return {{low, tick_label(low)}};
    // The search starts two decades below the span's own: a span of 50 gives a base of 0.1 and
    // tries steps of 0.1, 0.2, 0.25, 0.5, 1 and so on.
    const double base = exp10(std::floor(log10(span)) - 2);
    std::vector<axis_tick> ticks;
    for (int decade = 0; decade < 6; ++decade)
        for (const double m : {1.0, 2.0, 2.5, 5.0}) {
            const double step = base * m * exp10(decade);
            ticks.clear();
            // Ticks are whole multiples of the step, numbered first to last. The 1e-9 keeps a
            // multiple lying on a bound: 0.3 / 0.1 is slightly less than 3 in floating point, and
            // a plain floor would lose the last tick.
            const auto first = static_cast<long long>(std::ceil(low / step - 1e-9));
            const auto last = static_cast<long long>(std::floor(high / step + 1e-9));
            // Steps that are far too fine are passed over before any label is formatted.
            if (last - first > 200) continue;
            for (long long i = first; i <= last; ++i) {
                const double v = static_cast<double>(i) * step;
                ticks.push_back({v, tick_label(std::fabs(v) < step * 1e-9 ? 0.0 : v)});
            }
            if (ticks.size() >= 2 && labels_apart(a, ticks, length, horizontal)) return ticks;
            // The step has outgrown the range, and larger ones cannot bring back a second tick.
            // The caller then gets one tick or none.
            if (ticks.size() < 2 && m == 5.0 && decade > 2) return ticks;
        }
    return ticks;
}

// At the axis' own values, each labelled when it stands apart from the last one labelled.
std::vector<axis_tick> ticks_at_values(const chart_axis& a, double length, bool horizontal) {
    std::vector<double> values;
    for (const double v : a.values)
        if (within(a, v)) values.push_back(v);
    // Sorting by place rather than by value makes the labelling below run from the start of the
    // axis on a reversed one too. Equal values become neighbours, which unique needs to remove
    // repeats.
    std::sort(values.begin(), values.end(), [&](double x, double y) { return place_of(a, x) < place_of(a, y); });
    values.erase(std::unique(values.begin(), values.end()), values.end());
    std::vector<axis_tick> ticks;
    double last = 0.0, last_room = 0.0;
    bool any = false;
    for (const double v : values) {
        const std::string label = tick_label(v);
        const double at = place_of(a, v) * length, room = label_room(label, horizontal);
        // The distance is measured from the last tick that got a label, so an unlabelled tick does
        // not hold back the next one. The first value is labelled unconditionally.
        const bool apart = !any || at - last >= (room + last_room) / 2;
        ticks.push_back({v, apart ? label : std::string()});
        if (apart) last = at, last_room = room, any = true;
    }
    return ticks;
}

// Needs both bounds above 0, which axis_ticks checks before calling.
std::vector<axis_tick> log_ticks(const chart_axis& a, double length, bool horizontal) {
    const double low = std::min(a.low, a.high), high = std::max(a.low, a.high);
    // One decade more on both sides guards against log10 rounding across a whole number; within()
    // removes the marks that fall outside.
    const int first = static_cast<int>(std::floor(log10(low))) - 1, last = static_cast<int>(std::ceil(log10(high))) + 1;
    auto marks = [&](const std::vector<int>& mantissas) {
        std::vector<axis_tick> ticks;
        for (int k = first; k <= last; ++k)
            for (const int m : mantissas) {
                const double v = m * exp10(k);
                if (within(a, v)) ticks.push_back({v, tick_label(v)});
            }
        return ticks;
    };
    const std::vector<std::vector<int>> sets = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 5}, {1, 2, 5}, {1, 3}, {1}};
    const std::vector<axis_tick> all = marks(sets.front());
    // A range such as 12 to 18 holds none of the marks 10, 20 and so on, so a log axis this short
    // is ticked in even steps.
    if (all.size() < 2) return linear_ticks(a, length, horizontal);  // less than two marks in the range
    std::vector<axis_tick> chosen;
    for (const std::vector<int>& set : sets) {
        std::vector<axis_tick> ticks = marks(set);
        if (ticks.size() >= 2 && labels_apart(a, ticks, length, horizontal)) {
            chosen = std::move(ticks);
            break;
        }
        // The last set, powers of ten alone, is kept even when its labels collide; the loop after
        // this one thins them.
        if (set.size() == 1) chosen = std::move(ticks);
    }
    // Decades too close: every second one, or every third, ...
    for (int every = 2; !labels_apart(a, chosen, length, horizontal) && every < 400; ++every)
        for (axis_tick& t : chosen)
            t.label = static_cast<long long>(std::llround(log10(t.value))) % every == 0 ? tick_label(t.value) : "";
    // The marks of every decade between, unlabelled, while they are not crowded.
    if (chosen.size() < all.size() && all.size() <= 120) {
        double closest = length;
        for (std::size_t i = 1; i < all.size(); ++i)
            closest = std::min(closest, std::fabs(place_of(a, all[i].value) - place_of(a, all[i - 1].value)) * length);
        // Within a decade 9 and 10 lie closest, 0.046 of its length apart, so where the range
        // holds such a pair a decade needs about 88 units to show its minor ticks.
        if (closest >= 4) {
            // The minor ticks are appended after the labelled ones, so the result is not in
            // ascending order. Code that reads ticks must not count on their order.
            std::vector<axis_tick> merged = chosen;
            for (const axis_tick& t : all) {
                const bool labelled = std::any_of(chosen.begin(), chosen.end(), [&](const axis_tick& c) {
                    return std::fabs(c.value - t.value) <= 1e-9 * t.value;
                });
                if (!labelled) merged.push_back({t.value, ""});
            }
            return merged;
        }
    }
    return chosen;
}

// The text is escaped here, but extra goes into the tag as it is and has to begin with a space.
std::string text_at(double x, double y, const std::string& text, const char* anchor, const char* extra = "") {
    return "<text x=\"" + svg_number(x) + "\" y=\"" + svg_number(y) + "\" text-anchor=\"" + anchor + "\"" + extra +
           ">" + html_escape(text) + "</text>";
}

// A dash of "1" means a solid line and yields no attribute. Other patterns lose their first and
// last character, and commas become spaces: "(6,3)" gives "6 3".
std::string dash_of(std::size_t curve) {
    const std::string dash = style_of(curve).dash;
    if (dash == "1") return "";
    std::string pattern = dash.substr(1, dash.size() - 2);
    std::replace(pattern.begin(), pattern.end(), ',', ' ');
    return " stroke-dasharray=\"" + pattern + "\"";
}

}  // namespace

std::string tick_label(double v) {
    if (v == 0 || !std::isfinite(v)) return v == 0 ? "0" : v > 0 ? "inf" : "-inf";
    char text[64];
    const double size = std::fabs(v);
    // From 100000 on the exponent is written by hand, which gives "2.5e5" where printf would write
    // "2.5e+05".
    if (size >= 1e5) {
        int exponent = static_cast<int>(std::floor(log10(size)));
        std::snprintf(text, sizeof text, "%.3g", v / exp10(exponent));
        std::string mantissa = text;
        // Rounding to three digits can carry into a new decade: 999900 has the mantissa 9.999,
        // printed as "10", and becomes "1e6" instead of "10e5".
        if (mantissa == "10" || mantissa == "-10") {
            ++exponent;
            mantissa = v < 0 ? "-1" : "1";
        }
        return mantissa + "e" + std::to_string(exponent);
    }
    // Six digits keep whole numbers below 100000 intact; below 1, three digits turn 0.051234 into
    // "0.0512".
    std::snprintf(text, sizeof text, size >= 1 ? "%.6g" : "%.3g", v);
    return text;
}

// The axis' own values take precedence over either scale. A log axis with a bound at or below 0
// has no logarithm to work with and gets linear ticks.
std::vector<axis_tick> axis_ticks(const chart_axis& axis, double length, bool horizontal) {
    if (!axis.values.empty()) return ticks_at_values(axis, length, horizontal);
    if (axis.log && axis.low > 0 && axis.high > 0) return log_ticks(axis, length, horizontal);
    return linear_ticks(axis, length, horizontal);
}

std::string axis_title(const chart_axis& axis, const std::vector<axis_tick>& ticks) {
    if (!axis.from_zero || axis.log || !(std::min(axis.low, axis.high) > 0)) return axis.title;
    // Takes the minimum over the labelled ticks, because the list may be unsorted and a minor tick
    // shows no figure the reader could find.
    double first = std::max(axis.low, axis.high);
    for (const axis_tick& t : ticks)
        if (!t.label.empty()) first = std::min(first, t.value);
    return axis.title + " (axis from " + tick_label(first) + ", not 0)";
}

std::string svg_number(double v) {
    char text[32];
    // Values that would round to zero are set to it first, so that -0.04 does not print as "-0.0".
    std::snprintf(text, sizeof text, "%.1f", std::fabs(v) < 0.05 ? 0.0 : v);
    std::string s = text;
    // Whole numbers lose their ".0", which keeps the many coordinates short: 12.0 becomes "12" and
    // 12.34 becomes "12.3".
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s;
}

std::string svg_stroke(std::size_t curve, double width) {
    return std::string("stroke=\"") + style_of(curve).colour + "\" stroke-width=\"" + svg_number(width) + "\"" +
           dash_of(curve);
}

svg_chart::svg_chart(std::string id, double height) : id_(std::move(id)), height_(height) {}

// The number returned is the panel's index, which the drawing and position methods use without a
// range check.
std::size_t svg_chart::add_panel(chart_axis x, chart_axis y, double left, double top, double width, double height,
                                 chart_strip strip, bool x_labels) {
    panels_.push_back({std::move(x), std::move(y), left, top, width, height, std::move(strip), x_labels});
    return panels_.size() - 1;
}

double svg_chart::x_in(const panel& p, double v) const { return p.left + place_of(p.x, v) * p.width; }

double svg_chart::y_in(const panel& p, double v) const {
    // SVG counts y downwards, hence 1 - t: in a frame at top 30 with height 200 and an axis from 0
    // to 1, 0.25 lands at 180. A figure above the axis stays on the top edge; x_in has no such
    // clamp.
    const double t = std::clamp(place_of(p.y, v), 0.0, 1.0);
    return p.top + (1.0 - t) * p.height;
}

double svg_chart::x_of(std::size_t panel, double v) const { return x_in(panels_[panel], v); }
double svg_chart::y_of(std::size_t index, double v) const {
    // NaN is passed on so that callers can leave the mark out. Infinities are settled before
    // place_of, whose arithmetic is meant for finite figures.
    if (std::isnan(v)) return std::numeric_limits<double>::quiet_NaN();
    const panel& p = panels_[index];
    if (std::isinf(v)) return v > 0 ? p.top : p.top + p.height;
    return y_in(p, v);
}
double svg_chart::strip_y(std::size_t index) const {
    const panel& p = panels_[index];
    // The middle of the strip that frame_svg draws: 22 units high and 4 away from the frame, so
    // its centre is 4 + 11 = 15 from the edge. The two have to change together.
    return p.strip.above ? p.top - 15 : p.top + p.height + 15;
}
double svg_chart::frame_top(std::size_t panel) const { return panels_[panel].top; }
double svg_chart::frame_bottom(std::size_t panel) const { return panels_[panel].top + panels_[panel].height; }

// Creates the curve's empty string on first use. The map is ordered by panel and then by curve, so
// in a panel a curve with a higher number is painted over a lower one.
std::string& svg_chart::layer(std::size_t panel, std::size_t curve) { return layers_[{panel, curve}]; }

void svg_chart::line(std::size_t panel, std::size_t curve, const std::vector<std::pair<double, double>>& points,
                     bool steps, bool in_units) {
    std::string d, last;
    bool open = false;
    double previous_y = 0.0;
    for (const auto& [x, y] : points) {
        // y_of would set an infinite figure on the frame's edge; turning it into NaN makes it
        // break the line instead.
        const double u = in_units ? y : (std::isfinite(y) ? y_of(panel, y) : std::numeric_limits<double>::quiet_NaN());
        // A figure at or below 0 has no place on a log x axis and breaks the line as well. The
        // next usable point starts a new stretch with M.
        if (!std::isfinite(x) || !std::isfinite(u) || (panels_[panel].x.log && !(x > 0))) {
            open = false;
            continue;
        }
        const std::string px = svg_number(x_of(panel, x));
        std::string at;
        // A step first runs level to the new x at the old height, then goes up or down: from (10,
        // 50) to (20, 30) it adds 20 50 and then 20 30.
        if (open && steps) at = px + " " + svg_number(previous_y) + " ";
        at += px + " " + svg_number(u);
        // Points that come out the same after rounding to a tenth are written once, which keeps
        // the path of a dense curve small.
        if (at != last) d += std::string(open ? " L" : (d.empty() ? "M" : " M")) + at;
        last = at;
        open = true;
        previous_y = u;
    }
    if (d.empty()) return;
    layer(panel, curve) += "<path d=\"" + d + "\" fill=\"none\" " + svg_stroke(curve) + "/>";
}

void svg_chart::band(std::size_t panel, std::size_t curve, const std::vector<std::pair<double, double>>& upper,
                     const std::vector<std::pair<double, double>>& lower, bool shown) {
    std::string d;
    // The x is a figure still to be placed on the axis, while the y is already in the SVG's units.
    auto add = [&](double x, double y) {
        d += std::string(d.empty() ? "M" : " L") + svg_number(x_of(panel, x)) + " " + svg_number(y);
    };
    for (const auto& [x, y] : upper)
        if (std::isfinite(x) && std::isfinite(y)) add(x, y);
    // The lower line is walked backwards, so the outline goes out along the upper one and returns
    // along the lower; in forward order the shape would cross itself.
    for (auto it = lower.rbegin(); it != lower.rend(); ++it)
        if (std::isfinite(it->first) && std::isfinite(it->second)) add(it->first, it->second);
    if (d.empty()) return;
    // Bands are kept apart from the layers because html() paints a panel's bands before its
    // curves.
    bands_[{panel, curve}] += std::string("<path class=\"detail\"") + (shown ? " data-best=\"1\"" : "") + " d=\"" + d +
                              " Z\" fill=\"" + style_of(curve).colour + "\" fill-opacity=\"0.18\" stroke=\"none\"/>";
}

void svg_chart::point(std::size_t panel, std::size_t curve, double x, double y_units, const std::string& tip,
                      bool visible, point_shape shape) {
    if (!std::isfinite(x) || !std::isfinite(y_units)) return;
    const double cx = x_of(panel, x);
    const std::string colour = style_of(curve).colour;
    std::string& out = layer(panel, curve);
    // The triangle is drawn separately and carries no tip; the transparent circle added below
    // catches the pointer for it.
    if (visible && shape == point_shape::open_triangle)
        out += "<path d=\"M" + svg_number(cx) + " " + svg_number(y_units - 6) + " L" + svg_number(cx + 6) + " " +
               svg_number(y_units + 5) + " L" + svg_number(cx - 6) + " " + svg_number(y_units + 5) +
               " Z\" fill=\"#fff\" stroke=\"" + colour + "\" stroke-width=\"1.5\"/>";
    const bool dot = visible && shape == point_shape::dot;
    // A circle is written in each case, since it holds the tip. A transparent fill still reacts to
    // the pointer, which a fill of none would not, and data-colour records the curve's colour that
    // the fill does not show.
    out += std::string("<circle class=\"") + (dot ? "pt" : "hit") + "\" cx=\"" + svg_number(cx) + "\" cy=\"" +
           svg_number(y_units) + "\" r=\"" + (dot ? "3.5" : "4") + "\" fill=\"" + (dot ? colour : "transparent") +
           "\"" + (dot ? "" : " data-colour=\"" + colour + "\"") + "><title>" + html_escape(tip) + "</title></circle>";
}

void svg_chart::error_bar(std::size_t panel, std::size_t curve, double x, double low, double high, detail kind) {
    // Infinite ends are allowed, as y_of sets them on the frame's edge, but NaN has no place and
    // drops the whole bar.
    if (!std::isfinite(x) || std::isnan(low) || std::isnan(high)) return;
    const std::string px = svg_number(x_of(panel, x));
    const double cx = x_of(panel, x);
    const double bottom = y_of(panel, low), top = y_of(panel, high);
    const std::string colour = style_of(curve).colour;
    // The stem and the lower cap. The d attribute is left open here, and both branches below have
    // to close it.
    std::string bar = "<path d=\"M" + px + " " + svg_number(bottom) + " L" + px + " " + svg_number(top) + " M" +
                      svg_number(cx - 4) + " " + svg_number(bottom) + " L" + svg_number(cx + 4) + " " +
                      svg_number(bottom);
    if (std::isinf(high)) {
        bar += "\" stroke=\"" + colour + "\" stroke-width=\"1.2\" fill=\"none\"/>";
        // The arrowhead replaces the upper cap: its tip is 2 units above the frame's top, its base
        // 7 below.
        bar += "<path d=\"M" + px + " " + svg_number(top - 2) + " L" + svg_number(cx + 4) + " " + svg_number(top + 7) +
               " L" + svg_number(cx - 4) + " " + svg_number(top + 7) + " Z\" fill=\"" + colour + "\"/>";
    } else {
        bar += " M" + svg_number(cx - 4) + " " + svg_number(top) + " L" + svg_number(cx + 4) + " " + svg_number(top) +
               "\" stroke=\"" + colour + "\" stroke-width=\"1.2\" fill=\"none\"/>";
    }
    std::string& out = layer(panel, curve);
    if (kind == detail::none) out += bar;
    else out += std::string("<g class=\"detail\"") + (kind == detail::shown ? " data-best=\"1\"" : "") + ">" + bar + "</g>";
}

// A label's position in the list is its curve's number, which picks the swatch's style and the
// data-s that links key and curve.
void svg_chart::set_keys(std::vector<std::string> labels) { keys_ = std::move(labels); }
void svg_chart::add_note(std::string html) { notes_.push_back(std::move(html)); }

std::string svg_chart::frame_svg(const panel& p) const {
    std::string out;
    const double right = p.left + p.width, bottom = p.top + p.height;
    // The background has no border, because the curves come on top of it and html() draws the
    // border after them.
    out += "<rect x=\"" + svg_number(p.left) + "\" y=\"" + svg_number(p.top) + "\" width=\"" + svg_number(p.width) +
           "\" height=\"" + svg_number(p.height) + "\" fill=\"#fff\" stroke=\"none\"/>";
    if (!p.strip.label.empty()) {
        const double y = p.strip.above ? p.top - 26 : bottom + 4;
        out += "<rect class=\"strip\" x=\"" + svg_number(p.left) + "\" y=\"" + svg_number(y) + "\" width=\"" +
               svg_number(p.width) + "\" height=\"22\" fill=\"#f3f3f3\" stroke=\"#bbb\"/>";
        out += text_at(p.left - 6, y + 15.5, p.strip.label, "end");
    }
    // The grid and the ticks, the labels beside them.
    std::string grid, marks, labels;
    // A strip below the frame takes 4 + 22 units, so the tick labels and the axis title move down
    // by 26.
    const double strip_below = !p.strip.label.empty() && !p.strip.above ? 26 : 0;
    // The ticks are kept for the titles as well, since axis_title names the first labelled one.
    const std::vector<axis_tick> x_ticks = axis_ticks(p.x, p.width, true), y_ticks = axis_ticks(p.y, p.height, false);
    for (const axis_tick& t : x_ticks) {
        const std::string x = svg_number(x_in(p, t.value));
        grid += "M" + x + " " + svg_number(p.top) + " V" + svg_number(bottom) + " ";
        // A capital V runs to an absolute position, a small v by a distance: grid lines cross the
        // frame, while ticks stick out 6 units, or 3 without a label.
        marks += "M" + x + " " + svg_number(bottom) + " v" + (t.label.empty() ? "3 " : "6 ");
        if (!t.label.empty() && p.x_labels)
            labels += text_at(x_in(p, t.value), bottom + strip_below + 20, t.label, "middle");
    }
    for (const axis_tick& t : y_ticks) {
        const std::string y = svg_number(y_in(p, t.value));
        grid += "M" + svg_number(p.left) + " " + y + " H" + svg_number(right) + " ";
        marks += "M" + svg_number(p.left) + " " + y + " h" + (t.label.empty() ? "-3 " : "-6 ");
        // SVG places text by its baseline; 4.5 units down brings the digits level with the tick.
        if (!t.label.empty()) labels += text_at(p.left - 9, y_in(p, t.value) + 4.5, t.label, "end");
    }
    out += "<path d=\"" + grid + "\" stroke=\"#e4e4e4\" stroke-width=\"1\" fill=\"none\"/>";
    out += "<path d=\"" + marks + "\" stroke=\"#444\" stroke-width=\"1\" fill=\"none\"/>";
    out += labels;
    if (p.x_labels)
        out += text_at(p.left + p.width / 2, bottom + strip_below + 40, axis_title(p.x, x_ticks), "middle");
    // The value axis' title above the frame (and its strip), where it has the width of the chart.
    const double above = !p.strip.label.empty() && p.strip.above ? 26 : 0;
    out += text_at(p.left - 6, p.top - above - 8, axis_title(p.y, y_ticks), "start", " font-weight=\"bold\"");
    return out;
}

std::string svg_chart::html(const std::string& caption) const {
    std::string out = "<figure class=\"chart\" id=\"" + html_escape(id_) + "\">\n<svg class=\"plot\" viewBox=\"0 0 " +
                      svg_number(kChartWidth) + " " + svg_number(height_) + "\" role=\"img\" aria-label=\"" +
                      html_escape(caption) + "\" font-family=\"sans-serif\" font-size=\"" +
                      svg_number(kChartFontSize) + "\">";
    // What is written later covers what came before, so the order of the steps in this loop is the
    // order of painting.
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        const panel& p = panels_[i];
        out += frame_svg(p);
        for (const auto& [key, content] : bands_)
            if (key.first == i)
                out += "<g class=\"series\" data-s=\"" + std::to_string(key.second) + "\">" + content + "</g>";
        for (const auto& [key, content] : layers_)
            if (key.first == i)
                out += "<g class=\"series\" data-s=\"" + std::to_string(key.second) + "\">" + content + "</g>";
        // The frame's border over the curves; a value axis that starts above 0 shows a break.
        out += "<rect x=\"" + svg_number(p.left) + "\" y=\"" + svg_number(p.top) + "\" width=\"" +
               svg_number(p.width) + "\" height=\"" + svg_number(p.height) + "\" fill=\"none\" stroke=\"#444\"/>";
        // The same condition as in axis_title, so that the break and the words "not 0" appear
        // together.
        if (p.y.from_zero && !p.y.log && std::min(p.y.low, p.y.high) > 0) {
            const double x = p.left, y = p.top + p.height - 10;
            out += "<path class=\"break\" d=\"M" + svg_number(x - 6) + " " + svg_number(y + 3) + " L" +
                   svg_number(x + 6) + " " + svg_number(y - 1) + " M" + svg_number(x - 6) + " " + svg_number(y + 8) +
                   " L" + svg_number(x + 6) + " " + svg_number(y + 4) + "\" stroke=\"#444\" stroke-width=\"1.5\"/>";
        }
    }
    out += "</svg>\n<ul class=\"legend\">\n";
    for (std::size_t c = 0; c < keys_.size(); ++c)
        out += "<li class=\"key\" data-s=\"" + std::to_string(c) +
               "\"><svg class=\"swatch\" viewBox=\"0 0 28 10\" width=\"28\" height=\"10\" aria-hidden=\"true\">"
               "<line x1=\"1\" y1=\"5\" x2=\"27\" y2=\"5\" " +
               svg_stroke(c, 2.5) + "/></svg>" + html_escape(keys_[c]) + "</li>\n";
    out += "</ul>\n";
    // Notes go in as HTML, unlike the keys and the caption, so whoever adds one has to escape its
    // text first.
    for (const std::string& n : notes_) out += "<p class=\"chart-note\">" + n + "</p>\n";
    return out + "<figcaption>" + html_escape(caption) + "</figcaption>\n</figure>\n";
}

}  // namespace views
