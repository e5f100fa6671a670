/*
 * Turns trajectories into views of cost against distance, one per setting, and scores settings by
 * them. Each call of add() finds or creates the setting's tally and folds one run into it: first
 * the targets it reached, then its best distances at the curve and table budgets. finish() turns
 * the tallies into sorted views and empties the builder. Tallies count mostly in generations,
 * which the setting's scale turns into the unit. The two score functions work on finished views.
 */
#include "analysis/anytime.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "analysis/curves.hpp"
#include "reading/generation_limit.hpp"
#include "statistics/portable_math.hpp"
#include "statistics/quantile.hpp"

namespace analysis {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The generations of a curve: 1 to the limit, evenly on a log scale, each once.
std::vector<std::int64_t> curve_generations(std::int64_t limit) {
    std::vector<std::int64_t> g;
    // Rounding gives small generations several times and only a larger one is kept: a limit of 10
    // yields just 1 to 10 from the 50 points. The limit must be at least 1, or the clamp's bounds
    // cross.
    for (int i = 0; i < kBudgetPoints; ++i) {
        const double at = statistics::portable::pow(static_cast<double>(limit), static_cast<double>(i) / (kBudgetPoints - 1));
        const auto whole = std::clamp<std::int64_t>(std::llround(at), 1, limit);
        if (g.empty() || whole > g.back()) g.push_back(whole);
    }
    return g;
}

budget_point point_of(double budget, std::vector<double> values, std::uint64_t reached) {
    const statistics::quartiles q = statistics::quartiles_of(std::move(values));
    return {budget, q.q1, q.median, q.q3, reached};
}

}  // namespace

bool goal_reached(std::uint64_t reached, std::uint64_t runs, double p) {
    if (runs == 0 || reached == 0) return false;
    // Sorted sizes are numbered from 0, with the runs at the goal in the first places. For 4 runs
    // at p = 0.5 the position is 1.5, so the upper neighbour is number 2 and at least 3 runs must
    // have reached the goal.
    const double position = static_cast<double>(runs - 1) * p;
    return std::ceil(position) < static_cast<double>(reached);
}

std::vector<double> default_targets(double error_level) {
    std::vector<double> targets;
    const double e = std::max(error_level, 1.0);
    for (int i = 0; i < kDefaultTargets; ++i) {
        const double t = 100.0 * statistics::portable::pow(e, -static_cast<double>(i) / (kDefaultTargets - 1));
        // The last target comes from a division, not from pow, so that it equals the tolerance
        // that tally_of computes the same way. For e = 1000 the targets run 100, 46.4, 21.5, 10
        // and so on to 0.1; for e = 1 all are 100 and one is kept.
        if (targets.empty() || t < targets.back()) targets.push_back(i + 1 == kDefaultTargets ? 100.0 / e : t);
    }
    return targets;
}

anytime_builder::tally& anytime_builder::tally_of(const reading::trajectory& t) {
    // The index holds positions because references into tallies_ can dangle when it grows; the one
    // returned here is good only until the next new setting.
    const auto [at, added] = index_.try_emplace(t.settings, tallies_.size());
    if (!added) return tallies_[at->second];
    tally& n = tallies_.emplace_back();
    anytime_setting& v = n.view;
    v.setting.settings = t.settings;
    reading::settings_fields(t.settings, v.setting.values);
    v.setting.values.fom.clear();
    // Within what a whole number holds, whatever a hand-made file says.
    const double K = std::clamp(reading::record_number(v.setting.values.capacity).value_or(1.0), -1e15, 1e15);
    const double E = std::clamp(reading::record_number(v.setting.values.error_level).value_or(1.0), -1e15, 1e15);
    v.setting.population = static_cast<std::uint64_t>(std::max(K, 1.0));
    v.setting.generation_limit = reading::generation_limit(static_cast<long long>(K), static_cast<long long>(E));
    n.capacity = std::max(K, 1.0);
    n.tolerance = 100.0 / std::max(E, 1.0);
    n.scale = unit_scale(v.setting, options_.unit);
    v.targets = options_.targets.empty() ? default_targets(E) : options_.targets;
    // add() walks the targets from the largest down and stops at the first one not reached, so
    // they must descend. Duplicates go before the vectors per target are sized.
    std::sort(v.targets.begin(), v.targets.end(), std::greater<>());
    v.targets.erase(std::unique(v.targets.begin(), v.targets.end()), v.targets.end());
    n.cost_sums.assign(v.targets.size(), {});
    n.target_runs.resize(v.targets.size());
    v.per_target.resize(v.targets.size());
    const auto limit = static_cast<std::int64_t>(v.setting.generation_limit.value_or(1));
    v.budget = static_cast<double>(limit) * n.scale;
    n.curve_generations = curve_generations(std::max<std::int64_t>(limit, 1));
    n.curve_values.resize(n.curve_generations.size());
    n.curve_reached.assign(n.curve_generations.size(), 0);
    // The slack keeps a budget of whole generations from losing one to rounding: 0.3 at 0.1 a
    // generation divides to just under 3, which floor alone would make 2. The cap of 9e18 still
    // fits a signed 64-bit number.
    for (const double b : options_.budgets)
        n.table_generations.push_back(
            static_cast<std::int64_t>(std::min(std::floor(b / n.scale * (1 + 1e-12)), 9e18)));
    n.table_values.resize(n.table_generations.size());
    n.table_reached.assign(n.table_generations.size(), 0);
    return n;
}

namespace {

// The best distance so far of a run by generation g: the least size among its improvements
// up to g, the tolerance from the generation where it achieved the goal; infinite before
// any figure.
double best_by(const reading::trajectory& t, double tolerance, std::int64_t g) {
    double best = kInfinity;
    for (const reading::improvement& p : t.improvements) {
        if (p.generation > g) break;
        if (!std::isnan(p.percent)) best = std::min(best, std::fabs(p.percent));
    }
    return t.achieved && g >= t.generation ? std::min(best, tolerance) : best;
}

// The same over generations in ascending order, in one pass over the improvements; the
// generations at which the run had reached the goal are counted in `reached`.
void best_along(const reading::trajectory& t, double tolerance, const std::vector<std::int64_t>& generations,
                std::vector<std::vector<double>>& values, std::vector<std::uint64_t>& reached) {
    double best = kInfinity;
    std::size_t next = 0;
    for (std::size_t i = 0; i < generations.size(); ++i) {
        const std::int64_t g = generations[i];
        // `next` is not set back between generations, so each improvement is read once; this needs
        // both the improvements and the generations in ascending order.
        for (; next < t.improvements.size() && t.improvements[next].generation <= g; ++next)
            if (!std::isnan(t.improvements[next].percent))
                best = std::min(best, std::fabs(t.improvements[next].percent));
        double v = best;
        if (t.achieved && g >= t.generation) {
            v = std::min(v, tolerance);
            ++reached[i];
        }
        values[i].push_back(v);
    }
}

}  // namespace

void anytime_builder::add(const reading::trajectory& t) {
    tally& n = tally_of(t);
    anytime_setting& v = n.view;
    ++v.runs;
    if (t.achieved) ++v.achieved;
    v.budget = std::max(v.budget, static_cast<double>(t.generation) * n.scale);

    // Fixed target: the targets, largest first, fall in order as the best distance shrinks.
    std::size_t reached = 0;
    auto reach = [&](std::int64_t generation) {
        v.per_target[reached].reached += 1;
        n.cost_sums[reached].add(static_cast<double>(generation) * n.scale);
        n.target_runs[reached].add_success(static_cast<double>(generation));
        n.reached_at.add(generation);
        ++reached;
    };
    // One improvement can reach several targets: with 100, 46 and 21, a distance of 30 reaches the
    // first two in the same generation. A NaN distance compares false and reaches none.
    for (const reading::improvement& p : t.improvements) {
        const double size = std::fabs(p.percent);
        while (reached < v.targets.size() && size <= v.targets[reached]) reach(p.generation);
    }
    // Targets below the tolerance stay open even for a run at the goal. The slack lets a target
    // that differs from the tolerance only by rounding count as equal to it.
    if (t.achieved)
        while (reached < v.targets.size() && v.targets[reached] >= n.tolerance * (1 - 1e-12)) reach(t.generation);
    // The rest are misses, yet their cost goes into the sums: at scale 1, a run that reaches a
    // target at 4 and one that stops at 10 without it give an ert of 14.
    for (std::size_t i = reached; i < v.targets.size(); ++i) {
        n.cost_sums[i].add(static_cast<double>(t.generation) * n.scale);
        n.target_runs[i].add_miss(static_cast<double>(t.generation));
    }

    best_along(t, n.tolerance, n.curve_generations, n.curve_values, n.curve_reached);
    // The chosen budgets keep the caller's order, which may not ascend, so best_by looks each one
    // up from the start instead of sharing the single pass of best_along.
    for (std::size_t i = 0; i < n.table_generations.size(); ++i) {
        n.table_values[i].push_back(best_by(t, n.tolerance, n.table_generations[i]));
        if (t.achieved && n.table_generations[i] >= t.generation) ++n.table_reached[i];
    }
}

std::vector<anytime_setting> anytime_builder::finish() {
    std::vector<anytime_setting> views;
    for (tally& n : tallies_) {
        anytime_setting& v = n.view;
        const double limit = v.setting.generation_limit ? static_cast<double>(*v.setting.generation_limit)
                                                        : std::numeric_limits<double>::quiet_NaN();
        for (std::size_t i = 0; i < v.targets.size(); ++i) {
            target_view& t = v.per_target[i];
            t.target = v.targets[i];
            t.ert = t.reached == 0 ? kInfinity : n.cost_sums[i].value() / static_cast<double>(t.reached);
            // In generations, as the summary works it out, then in the unit.
            const statistics::interval g = statistics::ert_interval(n.target_runs[i], limit);
            // An infinite bound is kept as it is, since multiplying it by a NaN scale would turn
            // it into NaN.
            t.ert_interval = {g.low * n.scale, std::isinf(g.high) ? g.high : g.high * n.scale};
        }
        v.result_runs = v.runs;
        // All pairs count, reached or not, so missed targets keep the shares below 1: 15 of 20
        // pairs reached end at 0.75.
        const double pairs = static_cast<double>(v.runs) * static_cast<double>(v.targets.size());
        v.ecdf = n.reached_at.cumulative_shares(pairs, n.scale);
        for (std::size_t i = 0; i < n.curve_generations.size(); ++i)
            v.curve.push_back(point_of(static_cast<double>(n.curve_generations[i]) * n.scale,
                                       std::move(n.curve_values[i]), n.curve_reached[i]));
        for (std::size_t i = 0; i < n.table_generations.size(); ++i) {
            // The values are copied here, unlike the curve's, because share_at_most needs them
            // again below.
            budget_row row{point_of(options_.budgets[i], n.table_values[i], n.table_reached[i]), {}};
            for (const double target : v.targets)
                row.below.push_back(statistics::share_at_most(n.table_values[i], target));
            v.table.push_back(std::move(row));
        }
        views.push_back(std::move(v));
    }
    tallies_.clear();
    index_.clear();
    std::sort(views.begin(), views.end(), [](const anytime_setting& a, const anytime_setting& b) {
        return order_key(a.setting) < order_key(b.setting);
    });
    return views;
}

namespace {

// The budgets that every setting's curve spans: from the latest first budget to the
// earliest last one; from the first to the last of all when they share none.
std::pair<double, double> common_budgets(const std::vector<anytime_setting>& by_setting) {
    double latest_first = 0.0, earliest_last = kInfinity, first = kInfinity, last = 0.0;
    for (const anytime_setting& v : by_setting) {
        if (v.curve.empty()) continue;
        const double start = v.curve.front().budget, end = std::max(v.budget, v.curve.back().budget);
        latest_first = std::max(latest_first, start);
        earliest_last = std::min(earliest_last, end);
        first = std::min(first, start);
        last = std::max(last, end);
    }
    // Curves over 10 to 1000 and 40 to 500 share 40 to 500; 10 to 100 and 200 to 900 share
    // nothing, so 10 to 900 is used. A single common point is no span either.
    if (latest_first < earliest_last) return {latest_first, earliest_last};
    return {first, last};
}

}  // namespace

std::vector<double> budget_scores(const std::vector<anytime_setting>& by_setting) {
    const auto [low, high] = common_budgets(by_setting);
    std::vector<double> scores;
    for (const anytime_setting& v : by_setting) {
        std::vector<std::pair<double, double>> steps;
        // A median of zero or NaN enters as NaN, having no finite logarithm; an infinite one
        // passes the test and stays infinite.
        for (const budget_point& p : v.curve)
            steps.emplace_back(p.budget, p.median > 0 ? statistics::portable::log10(p.median)
                                                      : std::numeric_limits<double>::quiet_NaN());
        scores.push_back(steps.empty() ? std::numeric_limits<double>::quiet_NaN()
                                       : log_axis_mean(steps, low, high, steps.front().second));
    }
    return scores;
}

std::vector<double> target_scores(const std::vector<anytime_setting>& by_setting) {
    const auto [low, high] = common_budgets(by_setting);
    std::vector<double> scores;
    for (const anytime_setting& v : by_setting) scores.push_back(log_axis_mean(v.ecdf, low, high, 0.0));
    return scores;
}

}  // namespace analysis
