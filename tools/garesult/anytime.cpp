/*
 * Gathers run trajectories into one tally per distinct settings text and turns the tallies into
 * statistics: how soon runs reach targets, and how close they are at given budgets. The builder's
 * add feeds one trajectory at a time, tally_of finds or sets up its tally, and finish converts the
 * tallies into sorted views and empties the builder. Counting is done in generations, and a scale
 * per setting turns them into the chosen cost unit. The print, draw, script and HTML functions
 * then work from the finished views, as text charts, CSV, JSON lines, gnuplot scripts or a page
 * section.
 */
#include "garesult/anytime.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <sstream>

#include "garesult/charts.hpp"
#include "garesult/html_report.hpp"
#include "garesult/results_reader.hpp"

namespace garesult {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr std::string_view kMarks = "123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Size of the plotting grid in characters, without the axis labels. Both are divided by as value
// minus one, so they must stay above 1.
constexpr int kTextWidth = 64, kTextHeight = 16;

// Accepts a text only if the whole of it is one finite number. from_chars skips no blanks and
// takes no leading plus sign, so " 5", "+5" and "5x" give nothing, and neither do "inf", "nan" or
// a number too large for a double.
std::optional<double> number_of(const std::string& text) {
    double v = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The generations of a curve: 1 to the limit, evenly on a log scale, each once.
std::vector<std::int64_t> curve_generations(std::int64_t limit) {
    // The limit must be at least 1, or the clamp below would have its bounds reversed; tally_of
    // sees to that. With a limit of 1 every power is 1 and the result is the single generation 1.
    std::vector<std::int64_t> g;
    for (int i = 0; i < kBudgetPoints; ++i) {
        const double at = std::pow(static_cast<double>(limit), static_cast<double>(i) / (kBudgetPoints - 1));
        const auto whole = std::clamp<std::int64_t>(std::llround(at), 1, limit);
        // Near the low end several points of the log scale round to the same generation, so a
        // point is kept only if it is larger than the last. The result is thus strictly ascending,
        // as best_along needs, and may hold fewer than kBudgetPoints entries.
        if (g.empty() || whole > g.back()) g.push_back(whole);
    }
    return g;
}

// Type 7 quantiles of values that may hold infinities (runs without a figure yet).
double quantile_of(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return std::numeric_limits<double>::quiet_NaN();
    // The position among the sorted values, counted from 0. For {1, 2, inf, inf} the lower
    // quartile lies at 0.75, between 1 and 2, and is finite, while the median lies at 1.5, between
    // 2 and inf, and is infinite.
    const double at = (static_cast<double>(sorted.size()) - 1) * p;
    const auto low = static_cast<std::size_t>(std::floor(at));
    const std::size_t high = std::min(low + 1, sorted.size() - 1);
    // Exact positions and equal neighbours are answered before any interpolation, because 0 times
    // infinity and infinity minus infinity would both give NaN. This also covers a single value,
    // where low and high are the same element.
    if (at == static_cast<double>(low) || sorted[high] == sorted[low]) return sorted[low];
    if (std::isinf(sorted[high])) return kInfinity;
    return quantile(sorted, p);
}

budget_point point_of(double budget, const std::vector<float>& values) {
    std::vector<double> sorted(values.begin(), values.end());
    // NaN (no number printed) sorts after everything.
    std::sort(sorted.begin(), sorted.end(), [](double a, double b) { return std::isnan(b) ? !std::isnan(a) : a < b; });
    while (!sorted.empty() && std::isnan(sorted.back())) sorted.back() = kInfinity;
    return {budget, quantile_of(sorted, 0.25), quantile_of(sorted, 0.5), quantile_of(sorted, 0.75)};
}

// Orders settings field by field, by number where both fields are numbers, so a capacity of 9
// comes before 10. A number comes before a text that is none, and two fields that are not numbers
// count as equal and leave the choice to the next field. The whole settings text decides last. The
// loop bound of 6 must match both arrays.
int compare_values(const setting_summary& a, const setting_summary& b) {
    const parameter_fields& x = a.values;
    const parameter_fields& y = b.values;
    const std::string* xs[] = {&x.capacity, &x.goal, &x.error_level, &x.mutation, &x.crossover, &x.transcription};
    const std::string* ys[] = {&y.capacity, &y.goal, &y.error_level, &y.mutation, &y.crossover, &y.transcription};
    for (int i = 0; i < 6; ++i) {
        const std::optional<double> u = number_of(*xs[i]), v = number_of(*ys[i]);
        if (u && v && *u != *v) return *u < *v ? -1 : 1;
        if (u.has_value() != v.has_value()) return u ? -1 : 1;
    }
    return a.settings.compare(b.settings);
}

// Four significant digits for people to read, so 1234567 becomes 1.235e+06. Output meant for
// machines goes through round_trip_text or g17 instead.
std::string figure(double v) {
    if (std::isnan(v)) return "?";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", v);
    return text;
}

std::string percent_text(double v) { return figure(v) + "%"; }

// Budgets get up to ten digits, so that 1234567 is printed in full where figure would shorten it
// to 1.235e+06.
std::string budget_text(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

// CSV and JSON figures: round-trip digits; see figure_json for infinite and unknown ones.
std::string csv_figure(double v) {
    if (std::isnan(v)) return "";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    return round_trip_text(v);
}

// Appends one member without a comma before or after it, so callers place the commas. JSON has no
// infinity or NaN, so such a value becomes null plus a second member that says why, such as
// "ert":null,"ert_note":"infinite".
void figure_json(std::string& out, const char* key, double v) {
    out += '"';
    out += key;
    out += "\":";
    if (std::isfinite(v)) {
        out += round_trip_text(v);
        return;
    }
    out += "null,\"";
    out += key;
    out += "_note\":\"";
    out += std::isnan(v) ? "unknown" : "infinite";
    out += '"';
}

std::vector<setting_summary> settings_of(const std::vector<anytime_setting>& views) {
    std::vector<setting_summary> s;
    for (const anytime_setting& v : views) s.push_back(v.setting);
    return s;
}

// The columns that name a setting in CSV: its values, then its text.
constexpr std::string_view kSettingColumns = "capacity,goal,error_level,mutation,crossover,transcription,settings";

// The order of the fields must stay the same as in kSettingColumns, since the headers are built
// from that text and the rows from this function.
std::string setting_csv(const setting_summary& s) {
    const parameter_fields& f = s.values;
    std::string line;
    for (const std::string* v : {&f.capacity, &f.goal, &f.error_level, &f.mutation, &f.crossover, &f.transcription}) {
        line += csv_field(*v);
        line += ',';
    }
    return line + csv_field(s.settings);
}

// Returns an object that is still open: callers append a comma and their own members, then the
// closing brace.
std::string setting_json(const setting_summary& s, cost_unit unit) {
    const parameter_fields& f = s.values;
    const char* keys[] = {"capacity", "goal", "error_level", "mutation", "crossover", "transcription"};
    const std::string* values[] = {&f.capacity, &f.goal, &f.error_level, &f.mutation, &f.crossover, &f.transcription};
    std::string out = "{";
    for (int i = 0; i < 6; ++i) out += "\"" + std::string(keys[i]) + "\":" + json_number(*values[i]) + ",";
    return out + "\"settings\":" + json_string(s.settings) + ",\"unit\":\"" + std::string(unit_name(unit)) + "\"";
}

// A text chart of step curves over a log x axis: each column shows each curve's value
// there (the last point at or before it), marked with the curve's character.
struct text_curve {
    std::string label;
    std::vector<std::pair<double, double>> points;  // x ascending; y finite where drawn
};

// The first 61 curves get a mark of their own. Later ones share '#', so an overlap between two of
// those stays '#' instead of turning into '*'.
char mark_of(std::size_t i) { return i < kMarks.size() ? kMarks[i] : '#'; }

void draw_steps_text(std::ostream& out, const std::vector<text_curve>& curves, bool log_y, const std::string& x_title,
                     const std::string& y_title) {
    // The y limits are kept in the units of the axis, that is, as powers of ten when log_y is set.
    // x_low starts above x_high, so if no point can be drawn they stay crossed, and the check
    // after the loop catches it.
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
    // A linear axis covers at least 0 to 1, so fractions are drawn on the same scale whatever they
    // reach. A range that is still flat, such as one constant value on a log axis, is widened by
    // half a unit each way to avoid dividing by zero below.
    if (!log_y) y_low = std::min(y_low, 0.0), y_high = std::max(y_high, 1.0);
    if (y_high - y_low < 1e-12) y_low -= 0.5, y_high += 0.5;
    const double lx = std::log10(x_low), hx = std::max(std::log10(x_high), lx + 1e-9);
    std::vector<std::string> grid(kTextHeight, std::string(kTextWidth, ' '));
    for (std::size_t c = 0; c < curves.size(); ++c) {
        const auto& points = curves[c].points;
        for (int col = 0; col < kTextWidth; ++col) {
            const double x = std::pow(10.0, lx + (hx - lx) * col / (kTextWidth - 1));
            // A curve is drawn only between its own first and last point. The small factor makes
            // up for rounding in the trip through log10 and pow, which could otherwise put the
            // outermost columns just outside the curve. This check also guarantees that
            // upper_bound finds something past the first point, so std::prev below is valid.
            if (points.empty() || x * (1 + 1e-9) < points.front().first || x > points.back().first * (1 + 1e-9))
                continue;
            // Finds the first point beyond the column, so the one before it holds the value in
            // force there. Among points with the same x the later one wins, which lets a real step
            // replace a starting zero at the same budget.
            auto after = std::upper_bound(points.begin(), points.end(), x * (1 + 1e-9),
                                          [](double v, const auto& p) { return v < p.first; });
            const double y = std::prev(after)->second;
            if (!std::isfinite(y) || (log_y && !(y > 0))) continue;
            const double f = (shown_y(y) - y_low) / (y_high - y_low);
            // Row 0 is the top line, so the fraction is turned around: 1 goes to row 0, 0 to row
            // 15, and 0.5 gives 7.5, which rounds to row 8.
            const auto row = static_cast<std::size_t>(
                std::clamp<long>(std::lround((1.0 - f) * (kTextHeight - 1)), 0, kTextHeight - 1));
            char& cell = grid[row][static_cast<std::size_t>(col)];
            // A cell already holding another curve's mark becomes '*', and stays so whatever is
            // drawn there later.
            cell = cell == ' ' || cell == mark_of(c) ? mark_of(c) : '*';
        }
    }
    // On a log axis the limits are exponents, so they are raised back to per cent for the label: a
    // level of -1 is shown as 0.1%.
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
        << std::string(12, ' ') << left << std::string(kTextWidth - std::min<std::size_t>(kTextWidth, left.size() + right.size()), ' ')
        << right << "  " << x_title << '\n';
    for (std::size_t c = 0; c < curves.size(); ++c)
        out << "  " << mark_of(c) << "  " << visible_text(curves[c].label) << '\n';
    if (curves.size() > 1) out << "  *  more than one curve\n";
}

// Makes a single-quoted gnuplot string, in which a quote is written by doubling it and a backslash
// has no special meaning.
std::string gnuplot_title(const std::string& text) {
    std::string out = "'";
    for (char c : visible_text(text)) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// 17 significant digits are enough to read the same double back, so the scripts lose no precision.
std::string g17(double v) {
    char t[40];
    std::snprintf(t, sizeof t, "%.17g", v);
    return t;
}

// The terminal is set first because termoption changes the terminal in force. With noenhanced,
// characters such as _ and ^ in a label are printed as they are and not taken as markup.
std::string script_start(image_kind kind, const std::string& title) {
    return std::string(terminal_of(kind)) + "set termoption noenhanced\nset title " + gnuplot_title(title) +
           "\nset key outside right top Left reverse\nset grid\n";
}

// The colour and dash type of curve i, for lines without points.
std::string line_style(std::size_t i) {
    const curve_style style = style_of(i);
    return std::string("linecolor rgb '") + style.colour + "' dashtype " + style.dash;
}

// The text is placed between single quotes in the scripts without going through gnuplot_title, so
// it must not contain a quote.
std::string unit_axis(cost_unit unit) { return std::string("budget (") + anytime_unit_text(unit) + ", log scale)"; }

}  // namespace

// Spaces the targets evenly on a log scale from 100 per cent down to 100 / error_level, so an
// error level of 1000 gives 100 down to 0.1. Levels below 1 count as 1, which makes all the powers
// equal and leaves the single target 100.
std::vector<double> default_targets(double error_level) {
    std::vector<double> targets;
    const double e = std::max(error_level, 1.0);
    for (int i = 0; i < kDefaultTargets; ++i) {
        const double t = 100.0 * std::pow(e, -static_cast<double>(i) / (kDefaultTargets - 1));
        // The last target is computed as 100 / e directly, the same expression tally_of uses for
        // the tolerance, so that rounding in pow cannot set the two apart.
        if (targets.empty() || t < targets.back()) targets.push_back(i + 1 == kDefaultTargets ? 100.0 / e : t);
    }
    return targets;
}

// Reads numbers separated by commas. One bad item voids the whole list: "10,,1", "10, 1" with its
// blank, a trailing comma and "10,0" all give an empty result, the same as an empty text does.
std::vector<double> positive_list(const std::string& text) {
    std::vector<double> values;
    std::string_view rest = text;
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string item(rest.substr(0, comma));
        const std::optional<double> v = number_of(item);
        if (!v || !(*v > 0)) return {};
        values.push_back(*v);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return values;
}

const char* anytime_unit_text(cost_unit unit) {
    return unit == cost_unit::evaluations ? "evaluations" : "generations";
}

anytime_builder::tally& anytime_builder::tally_of(const trajectory& t) {
    // The index offered is the one a new tally would get, so a single lookup either finds the
    // settings or registers them. The map holds positions and not pointers, so they stay right
    // when tallies_ grows.
    const auto [at, added] = index_.try_emplace(t.settings, tallies_.size());
    if (!added) return tallies_[at->second];
    tally& n = tallies_.emplace_back();
    anytime_setting& v = n.view;
    v.setting.settings = t.settings;
    settings_fields(t.settings, v.setting.values);
    v.setting.values.fom.clear();
    // Within what a whole number holds, whatever a hand-made file says.
    const double K = std::clamp(number_of(v.setting.values.capacity).value_or(1.0), -1e15, 1e15);
    const double E = std::clamp(number_of(v.setting.values.error_level).value_or(1.0), -1e15, 1e15);
    // Missing or unreadable values were replaced by 1 above. The population and the tolerance use
    // values raised to at least 1, while generation_limit receives the numbers as they were read,
    // below 1 or not.
    v.setting.population = static_cast<std::uint64_t>(std::max(K, 1.0));
    v.setting.generation_limit = generation_limit(static_cast<long long>(K), static_cast<long long>(E));
    n.capacity = std::max(K, 1.0);
    n.tolerance = 100.0 / std::max(E, 1.0);
    n.scale = unit_scale(v.setting, options_.unit);
    v.targets = options_.targets.empty() ? default_targets(E) : options_.targets;
    // Descending order without duplicates is what add relies on to let targets fall one after the
    // other. A target listed twice would also count twice in the fraction of pairs.
    std::sort(v.targets.begin(), v.targets.end(), std::greater<>());
    v.targets.erase(std::unique(v.targets.begin(), v.targets.end()), v.targets.end());
    n.cost_sums.assign(v.targets.size(), 0.0L);
    v.per_target.resize(v.targets.size());
    const auto limit = static_cast<std::int64_t>(v.setting.generation_limit.value_or(1));
    // The budget starts as the cost of the full generation limit, or of one generation where there
    // is no limit. add raises it if a run went on for longer.
    v.budget = static_cast<double>(limit) * n.scale;
    n.curve_generations = curve_generations(std::max<std::int64_t>(limit, 1));
    n.curve_values.resize(n.curve_generations.size());
    // Turns each budget into the number of whole generations it pays for: with 100 evaluations per
    // generation, 250 pays for 2. The tiny factor keeps a quotient such as 2.9999999999999996 from
    // losing a generation, and the cap keeps the cast within 64 bits. A budget below the cost of
    // one generation becomes 0.
    for (const double b : options_.budgets)
        n.table_generations.push_back(
            static_cast<std::int64_t>(std::min(std::floor(b / n.scale * (1 + 1e-12)), 9e18)));
    n.table_values.resize(n.table_generations.size());
    return n;
}

namespace {

// The best distance so far of a run by generation g: the least size among its improvements
// up to g, the tolerance from the generation where it achieved the goal; infinite before
// any figure.
double best_by(const trajectory& t, double tolerance, std::int64_t g) {
    double best = kInfinity;
    // Stopping at the first later entry depends on the improvements being in ascending order of
    // generation. The size is taken without its sign, so -2 per cent and 2 per cent are equally
    // close.
    for (const improvement& p : t.improvements) {
        if (p.generation > g) break;
        if (!std::isnan(p.percent)) best = std::min(best, std::fabs(p.percent));
    }
    return t.achieved && g >= t.generation ? std::min(best, tolerance) : best;
}

// The same over generations in ascending order, in one pass over the improvements.
void best_along(const trajectory& t, double tolerance, const std::vector<std::int64_t>& generations,
                std::vector<std::vector<float>>& values) {
    double best = kInfinity;
    // The position in the improvements is kept from one generation to the next and never moves
    // back, so both lists must ascend. Every call appends exactly one value to each entry of
    // values, which keeps one figure per run at each point.
    std::size_t next = 0;
    for (std::size_t i = 0; i < generations.size(); ++i) {
        const std::int64_t g = generations[i];
        for (; next < t.improvements.size() && t.improvements[next].generation <= g; ++next)
            if (!std::isnan(t.improvements[next].percent)) best = std::min(best, std::fabs(t.improvements[next].percent));
        double v = best;
        if (t.achieved && g >= t.generation) v = std::min(v, tolerance);
        values[i].push_back(static_cast<float>(v));
    }
}

}  // namespace

void anytime_builder::add(const trajectory& t) {
    tally& n = tally_of(t);
    anytime_setting& v = n.view;
    // A tally is created only on the way to this line, so each view has at least one run and
    // finish can divide by runs.
    ++v.runs;
    if (t.achieved) ++v.achieved;
    v.budget = std::max(v.budget, static_cast<double>(t.generation) * n.scale);

    // Fixed target: the targets, largest first, fall in order as the best distance shrinks.
    std::size_t reached = 0;
    // Credits the current target to this run at the given generation and moves on to the next
    // smaller one. Both loops below check reached against the number of targets before they call
    // it.
    auto reach = [&](std::int64_t generation) {
        v.per_target[reached].reached += 1;
        n.cost_sums[reached] += static_cast<long double>(generation) * static_cast<long double>(n.scale);
        ++n.reached_at[generation];
        ++reached;
    };
    // One improvement can reach several targets at once. With targets 100, 10 and 1, a distance of
    // 8 at generation 4 reaches 100 and 10 there and leaves 1 open. A NaN compares false and
    // reaches nothing.
    for (const improvement& p : t.improvements) {
        const double size = std::fabs(p.percent);
        while (reached < v.targets.size() && size <= v.targets[reached]) reach(p.generation);
    }
    // A run that achieved its goal is within the tolerance even if no improvement shows a figure
    // that small, so the targets down to the tolerance are credited at its last generation. The
    // factor allows for a target that differs from the tolerance by rounding alone.
    if (t.achieved)
        while (reached < v.targets.size() && v.targets[reached] >= n.tolerance * (1 - 1e-12)) reach(t.generation);
    // A target not reached still costs the whole length of the run, and that cost goes into the
    // sum without adding to the count of runs that reached it. finish needs both for the ert.
    for (std::size_t i = reached; i < v.targets.size(); ++i)
        n.cost_sums[i] += static_cast<long double>(t.generation) * static_cast<long double>(n.scale);

    best_along(t, n.tolerance, n.curve_generations, n.curve_values);
    // The table's generations follow the order of options_.budgets, which tally_of does not sort,
    // so each is looked up on its own instead of in the single ascending pass used for the curve.
    for (std::size_t i = 0; i < n.table_generations.size(); ++i)
        n.table_values[i].push_back(static_cast<float>(best_by(t, n.tolerance, n.table_generations[i])));
}

std::vector<anytime_setting> anytime_builder::finish() {
    std::vector<anytime_setting> views;
    for (tally& n : tallies_) {
        anytime_setting& v = n.view;
        // The ert is the generations spent by all runs on a target, scaled to the unit, over the
        // number of runs that reached it. If one run gives up at 20 and another reaches the target
        // at 30, it is 50 / 1 = 50. With no run there it is infinite.
        for (std::size_t i = 0; i < v.targets.size(); ++i) {
            v.per_target[i].target = v.targets[i];
            v.per_target[i].ert = v.per_target[i].reached == 0
                                      ? kInfinity
                                      : static_cast<double>(n.cost_sums[i] / static_cast<long double>(v.per_target[i].reached));
        }
        // The steps have to be in order of cost, since the fraction is a running sum. With 2 runs
        // and 3 targets there are 6 pairs; 2 reached at generation 5 and 1 more at generation 9
        // give the steps 2/6 and 3/6.
        std::map<std::int64_t, std::uint64_t> sorted(n.reached_at.begin(), n.reached_at.end());
        const double pairs = static_cast<double>(v.runs) * static_cast<double>(v.targets.size());
        std::uint64_t so_far = 0;
        for (const auto& [generation, count] : sorted) {
            so_far += count;
            v.ecdf.emplace_back(static_cast<double>(generation) * n.scale, static_cast<double>(so_far) / pairs);
        }
        for (std::size_t i = 0; i < n.curve_generations.size(); ++i)
            v.curve.push_back(point_of(static_cast<double>(n.curve_generations[i]) * n.scale, n.curve_values[i]));
        for (std::size_t i = 0; i < n.table_generations.size(); ++i) {
            // The row shows the budget as it was asked for, not rounded down to whole generations.
            // Row i belongs to options_.budgets[i] because tally_of filled table_generations in
            // that order.
            budget_row row{point_of(options_.budgets[i], n.table_values[i]), {}};
            for (const double target : v.targets) {
                const auto within = std::count_if(n.table_values[i].begin(), n.table_values[i].end(),
                                                  [&](float x) { return static_cast<double>(x) <= target; });
                row.below.push_back(static_cast<double>(within) / static_cast<double>(v.runs));
            }
            v.table.push_back(std::move(row));
        }
        views.push_back(std::move(v));
    }
    // The views have been moved out, so both containers are emptied together; an index_ entry left
    // behind would point at a tally that no longer exists.
    tallies_.clear();
    index_.clear();
    // Each settings text has one tally and compare_values falls back on that text, so no two views
    // tie and the order does not depend on which run was added first.
    std::sort(views.begin(), views.end(),
              [](const anytime_setting& a, const anytime_setting& b) { return compare_values(a.setting, b.setting) < 0; });
    return views;
}

void draw_target_text(std::ostream& out, const std::vector<anytime_setting>& views, cost_unit unit) {
    const std::vector<std::string> labels = setting_labels(settings_of(views));
    std::vector<text_curve> curves;
    for (std::size_t i = 0; i < views.size(); ++i) {
        // Each curve starts at zero at the cost of one generation, or at 1 where the population is
        // 0, so a setting that reached no target still gets a line along the bottom.
        text_curve c{labels[i], {{views[i].setting.population ? unit_scale(views[i].setting, unit) : 1.0, 0.0}}};
        for (const auto& step : views[i].ecdf) c.points.push_back(step);
        const double last = c.points.back().second;
        // The last step is carried on level to the end of the budget, since draw_steps_text draws
        // nothing beyond a curve's last point.
        if (views[i].budget > c.points.back().first) c.points.emplace_back(views[i].budget, last);
        curves.push_back(std::move(c));
    }
    draw_steps_text(out, curves, false, unit_axis(unit),
                    "Fraction of (run, target) pairs reached by each budget (targets: per cent of the goal)");
}

void print_target_distribution(std::ostream& out, const std::vector<anytime_setting>& views, cost_unit unit,
                               format f) {
    if (f == format::csv) {
        out << kSettingColumns << ",unit,runs,targets,budget,fraction\r\n";
        // One row for each step of the curve, so a setting that reached no target has no rows
        // here, whereas the JSON form still writes its line with an empty list of steps.
        for (const anytime_setting& v : views)
            for (const auto& [cost, fraction] : v.ecdf)
                out << setting_csv(v.setting) << ',' << unit_name(unit) << ',' << v.runs << ',' << v.targets.size()
                    << ',' << csv_figure(cost) << ',' << csv_figure(fraction) << "\r\n";
        return;
    }
    if (f == format::json) {
        for (const anytime_setting& v : views) {
            std::string line = setting_json(v.setting, unit) + ",\"runs\":" + std::to_string(v.runs) + ",";
            figure_json(line, "budget", v.budget);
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
    draw_target_text(out, views, unit);
}

void print_ert_per_target(std::ostream& out, const std::vector<anytime_setting>& views, cost_unit unit, format f) {
    const std::vector<std::string> labels = setting_labels(settings_of(views));
    if (f == format::csv) out << kSettingColumns << ",unit,target,runs,reached,ert\r\n";
    if (f == format::table) {
        // 7 is the length of the heading "setting", the least the first column needs. Widths are
        // measured on visible_text because that is the form printed.
        std::size_t width = 7;
        for (const std::string& l : labels) width = std::max(width, visible_text(l).size());
        char head[160];
        std::snprintf(head, sizeof head, "%-*s  %10s  %6s  %7s  %14s\n", static_cast<int>(width), "setting", "target %",
                      "runs", "reached", "ert");
        out << head;
        for (std::size_t s = 0; s < views.size(); ++s)
            for (const target_view& t : views[s].per_target) {
                char line[512];
                // The strings behind these c_str() calls are temporaries that live until the
                // snprintf statement ends. Keeping one of the pointers for later would leave it
                // dangling.
                std::snprintf(line, sizeof line, "%-*s  %10s  %6llu  %7llu  %14s\n", static_cast<int>(width),
                              visible_text(labels[s]).c_str(), figure(t.target).c_str(),
                              static_cast<unsigned long long>(views[s].runs),
                              static_cast<unsigned long long>(t.reached),
                              std::isinf(t.ert) ? "inf" : fixed_text(t.ert, 1).c_str());
                out << line;
            }
        out << "(ert in " << anytime_unit_text(unit) << ")\n";
        return;
    }
    for (const anytime_setting& v : views)
        for (const target_view& t : v.per_target) {
            if (f == format::csv) {
                out << setting_csv(v.setting) << ',' << unit_name(unit) << ',' << csv_figure(t.target) << ',' << v.runs
                    << ',' << t.reached << ',' << csv_figure(t.ert) << "\r\n";
            } else {
                std::string line = setting_json(v.setting, unit) + ",";
                figure_json(line, "target", t.target);
                line += ",\"runs\":" + std::to_string(v.runs) + ",\"reached\":" + std::to_string(t.reached) + ",";
                figure_json(line, "ert", t.ert);
                out << line << "}\n";
            }
        }
}

void draw_budget_text(std::ostream& out, const std::vector<anytime_setting>& views, cost_unit unit) {
    const std::vector<std::string> labels = setting_labels(settings_of(views));
    std::vector<text_curve> curves;
    for (std::size_t i = 0; i < views.size(); ++i) {
        text_curve c{labels[i], {}};
        // The median is infinite until enough runs have a figure. Such points are passed on all
        // the same, and draw_steps_text leaves their columns blank.
        for (const budget_point& p : views[i].curve) c.points.emplace_back(p.budget, p.median);
        curves.push_back(std::move(c));
    }
    draw_steps_text(out, curves, true, unit_axis(unit),
                    "Median best distance so far by each budget (per cent of the goal, log scale)");
}

void print_budget_curve(std::ostream& out, const std::vector<anytime_setting>& views, cost_unit unit, format f) {
    if (f == format::table) {
        draw_budget_text(out, views, unit);
        return;
    }
    // The heading is written once, before the loop, and only for CSV. JSON needs none, because
    // every line names its own members.
    if (f == format::csv) out << kSettingColumns << ",unit,runs,budget,q1,median,q3\r\n";
    for (const anytime_setting& v : views) {
        if (f == format::csv) {
            for (const budget_point& p : v.curve)
                out << setting_csv(v.setting) << ',' << unit_name(unit) << ',' << v.runs << ',' << csv_figure(p.budget)
                    << ',' << csv_figure(p.q1) << ',' << csv_figure(p.median) << ',' << csv_figure(p.q3) << "\r\n";
            continue;
        }
        std::string line = setting_json(v.setting, unit) + ",\"runs\":" + std::to_string(v.runs) + ",\"points\":[";
        for (std::size_t i = 0; i < v.curve.size(); ++i) {
            line += i ? ",{" : "{";
            figure_json(line, "budget", v.curve[i].budget);
            line += ',';
            figure_json(line, "q1", v.curve[i].q1);
            line += ',';
            figure_json(line, "median", v.curve[i].median);
            line += ',';
            figure_json(line, "q3", v.curve[i].q3);
            line += '}';
        }
        out << line << "]}\n";
    }
}

void print_budget_table(std::ostream& out, const std::vector<anytime_setting>& views, cost_unit unit, format f) {
    const std::vector<std::string> labels = setting_labels(settings_of(views));
    if (f == format::csv) out << kSettingColumns << ",unit,runs,budget,q1,median,q3,target,fraction\r\n";
    std::size_t width = 7;
    for (const std::string& l : labels) width = std::max(width, visible_text(l).size());
    if (f == format::table) {
        char head[200];
        std::snprintf(head, sizeof head, "%-*s  %12s  %6s  %10s  %10s  %10s  %s\n", static_cast<int>(width), "setting",
                      "budget", "runs", "q1 %", "median %", "q3 %", "fraction of runs within each target");
        out << head;
    }
    for (std::size_t s = 0; s < views.size(); ++s) {
        const anytime_setting& v = views[s];
        for (const budget_row& r : v.table) {
            if (f == format::table) {
                // The list of targets grows with their number, so it is built as a string and
                // written after the fixed columns instead of passing through the line buffer.
                std::string below;
                for (std::size_t i = 0; i < v.targets.size(); ++i)
                    below += (i ? " " : "") + percent_text(v.targets[i]) + ":" + fixed_text(r.below[i], 2);
                char line[512];
                std::snprintf(line, sizeof line, "%-*s  %12s  %6llu  %10s  %10s  %10s  ", static_cast<int>(width),
                              visible_text(labels[s]).c_str(), budget_text(r.at.budget).c_str(),
                              static_cast<unsigned long long>(v.runs), figure(r.at.q1).c_str(),
                              figure(r.at.median).c_str(), figure(r.at.q3).c_str());
                out << line << below << '\n';
            } else if (f == format::csv) {
                // CSV repeats the budget and its quartiles for each target, so 5 budgets and 3
                // targets make 15 rows per setting. The JSON form keeps one line per budget with
                // the targets nested in it.
                for (std::size_t i = 0; i < v.targets.size(); ++i)
                    out << setting_csv(v.setting) << ',' << unit_name(unit) << ',' << v.runs << ','
                        << csv_figure(r.at.budget) << ',' << csv_figure(r.at.q1) << ',' << csv_figure(r.at.median) << ','
                        << csv_figure(r.at.q3) << ',' << csv_figure(v.targets[i]) << ',' << csv_figure(r.below[i])
                        << "\r\n";
            } else {
                std::string line = setting_json(v.setting, unit) + ",\"runs\":" + std::to_string(v.runs) + ",";
                figure_json(line, "budget", r.at.budget);
                line += ',';
                figure_json(line, "q1", r.at.q1);
                line += ',';
                figure_json(line, "median", r.at.median);
                line += ',';
                figure_json(line, "q3", r.at.q3);
                line += ",\"within\":[";
                for (std::size_t i = 0; i < v.targets.size(); ++i)
                    line += std::string(i ? "," : "") + "{\"target\":" + round_trip_text(v.targets[i]) +
                            ",\"fraction\":" + round_trip_text(r.below[i]) + "}";
                out << line << "]}\n";
            }
        }
    }
    if (f == format::table) out << "(budget in " << anytime_unit_text(unit) << "; distances in per cent of the goal)\n";
}

std::string target_script(const std::vector<anytime_setting>& views, cost_unit unit, image_kind kind) {
    const std::vector<std::string> labels = setting_labels(settings_of(views));
    std::string script = script_start(kind, "Runtime distribution over targets: (run, target) pairs reached by each budget") +
                         "set logscale x\nset xlabel '" + unit_axis(unit) +
                         "'\nset ylabel 'fraction of (run, target) pairs reached'\nset yrange [0:1.02]\n";
    std::string plot;
    double x_low = kInfinity, x_high = 0.0;
    for (std::size_t i = 0; i < views.size(); ++i) {
        const anytime_setting& v = views[i];
        // The cost of a single generation is where the curve begins at zero. The data then follow
        // the steps and end with a level stretch to the budget, so the curves span the same range
        // as in the text chart.
        const double first = unit_scale(v.setting, unit);
        x_low = std::min(x_low, first);
        x_high = std::max({x_high, first, v.budget});
        std::string data = g17(first) + " 0\n";
        double last = 0.0;
        for (const auto& [cost, fraction] : v.ecdf) {
            data += g17(cost) + " " + g17(fraction) + "\n";
            last = fraction;
        }
        data += g17(std::max(v.budget, first)) + " " + g17(last) + "\n";
        const std::string block = "$t" + std::to_string(i);
        script += block + " << EOD\n" + data + "EOD\n";
        plot += (plot.empty() ? "plot " : ", ") + block + " with steps linewidth 2 " + line_style(i) + " title " +
                gnuplot_title(labels[i] + (v.per_target.empty() || v.ecdf.empty() ? " (no target reached)" : ""));
    }
    // The range is set only when it has a width, as a range with equal ends is of no use on a log
    // axis; otherwise gnuplot chooses its own.
    if (x_high > x_low) script += "set xrange [" + g17(x_low) + ":" + g17(x_high) + "]\n";
    return script + (plot.empty() ? "plot NaN notitle" : plot) + "\n";
}

std::string ert_script(const std::vector<anytime_setting>& views, cost_unit unit, image_kind kind) {
    const std::vector<std::string> labels = setting_labels(settings_of(views));
    // The x axis is reversed, so targets get harder from left to right and the curves normally
    // rise.
    std::string script = script_start(kind, "ert per target (targets reached by no run are left out)") +
                         "set logscale xy\nset xrange [*:*] reverse\nset xlabel 'target (per cent of the goal, log "
                         "scale)'\nset ylabel 'ert (" +
                         anytime_unit_text(unit) + ", log scale)'\n";
    std::string plot;
    for (std::size_t i = 0; i < views.size(); ++i) {
        std::string data;
        bool any = false;
        for (const target_view& t : views[i].per_target) {
            if (std::isinf(t.ert)) {
                data += "\n";  // the line breaks where a target was never reached
                continue;
            }
            data += g17(t.target) + " " + g17(t.ert) + "\n";
            any = true;
        }
        const std::string block = "$e" + std::to_string(i);
        // A setting without any finite ert gets one row of NaN instead of blank lines, so its
        // block is not empty and its title still appears in the key with the note.
        script += block + " << EOD\n" + (any ? data : "NaN NaN\n") + "EOD\n";
        plot += (plot.empty() ? "plot " : ", ") + block + " with linespoints linewidth 2 " + gnuplot_style(i) +
                " title " + gnuplot_title(labels[i] + (any ? "" : " (no target reached)"));
    }
    return script + (plot.empty() ? "plot NaN notitle" : plot) + "\n";
}

std::string budget_script(const std::vector<anytime_setting>& views, cost_unit unit, image_kind kind) {
    const std::vector<std::string> labels = setting_labels(settings_of(views));
    double top = 0.0, bottom = kInfinity, x_low = kInfinity, x_high = 0.0;
    for (const anytime_setting& v : views)
        for (const budget_point& p : v.curve) {
            x_low = std::min(x_low, p.budget);
            x_high = std::max(x_high, p.budget);
            for (double y : {p.q1, p.median, p.q3})
                if (std::isfinite(y) && y > 0) top = std::max(top, y), bottom = std::min(bottom, y);
        }
    // Twice the largest finite value lies above the upper end of the y range, which is 1.5 times
    // that value. With a top of 40 the band is drawn to 80 while the picture ends at 60, so an
    // unknown quartile runs off the upper edge.
    const double ceiling = top > 0 ? top * 2 : 1.0;  // where a quartile not known yet is drawn
    std::string script = script_start(kind, "Best distance so far: median of the runs, quartiles as a band") +
                         "set logscale xy\nset xlabel '" + unit_axis(unit) +
                         "'\nset ylabel 'best distance so far (per cent of the goal, log scale)'\n"
                         "set style fill transparent solid 0.15 noborder\n";
    if (x_high > x_low) script += "set xrange [" + g17(x_low) + ":" + g17(x_high) + "]\n";
    if (top > bottom) script += "set yrange [" + g17(bottom / 1.5) + ":" + g17(top * 1.5) + "]\n";
    std::string bands, lines;
    for (std::size_t i = 0; i < views.size(); ++i) {
        std::string data;
        for (const budget_point& p : views[i].curve) {
            // A median that is infinite or zero has no place on a log axis, so the whole point is
            // dropped. If only the lower quartile is zero, the band starts at the median instead.
            if (!std::isfinite(p.median) || !(p.median > 0)) continue;
            const double low = std::isfinite(p.q1) && p.q1 > 0 ? p.q1 : p.median;
            data += g17(p.budget) + " " + g17(low) + " " + g17(p.median) + " " +
                    g17(std::isfinite(p.q3) ? p.q3 : ceiling) + "\n";
        }
        const std::string block = "$b" + std::to_string(i);
        script += block + " << EOD\n" + (data.empty() ? "NaN NaN NaN NaN\n" : data) + "EOD\n";
        // Columns 2 and 4 are the lower and upper quartile and column 3 is the median. Bands and
        // lines are collected apart and all bands are plotted first, so no band covers another
        // setting's median.
        bands += (bands.empty() ? "" : ", ") + block + " using 1:2:4 with filledcurves linecolor rgb '" +
                 style_of(i).colour + "' notitle";
        lines += ", " + block + " using 1:3 with lines linewidth 2 " + line_style(i) + " title " +
                 gnuplot_title(labels[i]);
    }
    // bands is empty only when there are no views, since a setting without usable points still
    // gets its NaN row and its band. The plot command is written even then, so the script is
    // complete.
    if (bands.empty()) return script + "plot NaN notitle\n";
    return script + "plot " + bands + lines + "\n";
}

namespace {

// A gnuplot SVG as an element of the page: what stands before the <svg> tag (the XML
// declaration, the document type) is left out, and the image scales with the page.
std::string inline_svg(const std::string& svg) {
    const std::size_t start = svg.find("<svg");
    // No <svg tag gives an empty string, which the caller takes as a failed image and replaces
    // with the text chart.
    if (start == std::string::npos) return {};
    std::string element = svg.substr(start);
    const std::size_t tag_end = element.find('>');
    element.insert(tag_end, " style=\"max-width:100%;height:auto\"");
    return element;
}

std::string text_figure(const std::string& text) { return "<pre>" + html_escape(text) + "</pre>\n"; }

}  // namespace

std::string anytime_section_html(const std::vector<anytime_setting>& views, cost_unit unit, bool images) {
    // Without views the section is left out altogether, heading included.
    if (views.empty()) return {};
    std::string page = "<h2 id=\"anytime\">Anytime views</h2>\n<p>From the trajectories of " ;
    std::uint64_t runs = 0;
    for (const anytime_setting& v : views) runs += v.runs;
    page += std::to_string(runs) + " runs of " + std::to_string(views.size()) +
            (views.size() == 1 ? " setting" : " settings") +
            ". Fixed target: the fraction of (run, target) pairs reached by each budget, and the ert per target. "
            "Fixed budget: the best distance so far, the median of the runs with their quartiles as a band. "
            "Budgets in " +
            anytime_unit_text(unit) + ".</p>\n";
    // Adds one figure, as an image if possible and as text otherwise. script and text are
    // functions, so the gnuplot script is built only when images are wanted and the text chart
    // only when it is needed.
    auto add = [&](const std::string& title, auto script, auto text) {
        page += "<figure>\n";
        std::string shown;
        if (images) {
            try {
                // Building the script, running gnuplot and cutting out the element all sit inside
                // the try, so a failure in any of them costs this figure its image but not the
                // page its content. Each figure falls back on its own.
                shown = inline_svg(run_gnuplot(script(), image_kind::svg));
            } catch (const std::exception&) {
                shown.clear();
            }
        }
        if (shown.empty()) {
            std::ostringstream chart;
            text(chart);
            shown = text_figure(chart.str());
        }
        page += shown + "<figcaption>" + html_escape(title) + "</figcaption>\n</figure>\n";
    };
    add("Runtime distribution over targets", [&] { return target_script(views, unit, image_kind::svg); },
        [&](std::ostream& o) { draw_target_text(o, views, unit); });
    add("ert per target", [&] { return ert_script(views, unit, image_kind::svg); },
        [&](std::ostream& o) { print_ert_per_target(o, views, unit, format::table); });
    add("Best distance so far by budget", [&] { return budget_script(views, unit, image_kind::svg); },
        [&](std::ostream& o) { draw_budget_text(o, views, unit); });
    return page;
}

}  // namespace garesult
