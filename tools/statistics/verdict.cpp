/*
 * Ranks the settings of a task by ert and decides which may be the best. judge_task fixes the
 * level from the number of comparable settings, lets estimate work out each ert with its bounds,
 * sorts the rows, and judges the others by their ratio to the front one. The two runs_to functions
 * turn the same estimates into the runs a clear answer would take, both through runs_for_gap.
 */
#include "statistics/verdict.hpp"

#include <algorithm>
#include <cmath>

#include "statistics/ert.hpp"
#include "statistics/portable_math.hpp"
#include "statistics/proportion.hpp"
#include "statistics/sum.hpp"

namespace statistics {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The ert of a setting in its unit, with its interval at `level`, and its counts of runs.
judged_setting estimate(const contender& c, std::size_t index, double level) {
    judged_setting j;
    j.index = index;
    compensated_sum sum;
    for (const auto& [figure, count] : c.runs->successes) {
        j.successes += count;
        sum.add(figure * static_cast<double>(count));
    }
    // Misses add to the cost but not to the divisor: successes at 10 and 20 and a miss at 30, at
    // scale 2, give 2 * 60 / 2 = 60.
    for (const auto& [figure, count] : c.runs->misses) sum.add(figure * static_cast<double>(count));
    j.runs = j.successes + total_of(c.runs->misses);
    if (std::isnan(c.scale) || j.runs == 0) {
        j.ert = kNaN;
        j.ert_bounds = {kNaN, kNaN};
        return j;
    }
    j.ert = j.successes == 0 ? kInfinity : c.scale * (sum.value() / static_cast<double>(j.successes));
    const interval in_figures = ert_interval(*c.runs, c.limit, level);
    j.ert_bounds = {c.scale * in_figures.low, std::isinf(in_figures.high) ? kInfinity : c.scale * in_figures.high};
    return j;
}

// By ert, an infinite one after the finite ones and an unknown one last; then by successes.
bool ert_less(const judged_setting& a, const judged_setting& b) {
    // Ranking first keeps NaN out of the < below, where it would break the ordering the sort
    // relies on.
    auto rank = [](double ert) { return std::isnan(ert) ? 2 : std::isinf(ert) ? 1 : 0; };
    if (rank(a.ert) != rank(b.ert)) return rank(a.ert) < rank(b.ert);
    if (rank(a.ert) == 0 && a.ert != b.ert) return a.ert < b.ert;
    return a.successes > b.successes;
}

// ((z + z_power) / z)^2 (a^2 n_a + b^2 n_b) / gap^2, rounded up: see runs_to_separate.
double runs_for_gap(double a, std::uint64_t n_a, double b, std::uint64_t n_b, double gap, double level,
                    double power) {
    if (!(gap > 0)) return gap == 0 ? kInfinity : kNaN;
    // normal_point is two-sided, so the one-sided point of a power of 0.8 is asked for at 2 * 0.8
    // - 1 = 0.6, about 0.84. At level 0.95 the factor is then (1.96 + 0.84) / 1.96, about 1.43.
    const double z = normal_point(level), z_power = normal_point(2.0 * power - 1.0);
    const double spread = a * a * static_cast<double>(n_a) + b * b * static_cast<double>(n_b);
    // An interval end at 0 or infinity makes its log distance infinite, and no estimate follows
    // from that.
    if (!std::isfinite(spread)) return kNaN;
    const double factor = (z + z_power) / z;
    return std::ceil(factor * factor * spread / (gap * gap));
}

}  // namespace

double verdict_level(std::size_t compared, double alpha) {
    // With fewer than two settings, compared - 1 would be zero or wrap around. Three settings at
    // alpha 0.05 are judged at 0.975.
    return compared >= 2 ? 1.0 - alpha / static_cast<double>(compared - 1) : 1.0 - alpha;
}

task_verdict judge_task(const std::vector<contender>& settings, double alpha) {
    task_verdict v;
    // Counted before any estimate, since each interval is built at the level this number sets.
    // Settings without a success still count.
    const auto compared = static_cast<std::size_t>(std::count_if(settings.begin(), settings.end(), [](const contender& c) {
        return !std::isnan(c.scale) && (!c.runs->successes.empty() || !c.runs->misses.empty());
    }));
    v.level = verdict_level(compared, alpha);
    for (std::size_t i = 0; i < settings.size(); ++i) v.rows.push_back(estimate(settings[i], i, v.level));
    std::stable_sort(v.rows.begin(), v.rows.end(), ert_less);
    // Finite erts sort first, so the front row alone tells whether there is a best.
    v.has_best = !v.rows.empty() && std::isfinite(v.rows.front().ert);
    if (!v.has_best) {
        for (judged_setting& j : v.rows) {
            j.place = standing::unknown;
            j.ratio = {kNaN, {kNaN, kNaN}};
        }
        return v;
    }
    // This row keeps its defaults, standing::best and a ratio of 1. The reference stays valid
    // because no row is added or moved while it is in use.
    const judged_setting& best = v.rows.front();
    const ert_estimate best_estimate{best.ert, best.ert_bounds};
    for (std::size_t i = 1; i < v.rows.size(); ++i) {
        judged_setting& j = v.rows[i];
        if (std::isnan(j.ert)) {
            j.place = standing::unknown;
            j.ratio = {kNaN, {kNaN, kNaN}};
            continue;
        }
        j.ratio = ert_ratio({j.ert, j.ert_bounds}, best_estimate);
        // A NaN lower bound compares false, so a setting whose ratio interval is unknown stays
        // among those that may be the best.
        j.worse = j.ratio.bounds.low > 1.0;
        j.place = j.worse ? standing::worse : standing::may_be_best;
        if (!j.worse) j.runs_needed = runs_to_separate({j.ert, j.ert_bounds}, j.runs, best_estimate, best.runs, v.level);
    }
    // The set that may be the best first; the worse ones and the unknown ones keep their
    // order by ert, the unknown ones last.
    std::stable_partition(v.rows.begin() + 1, v.rows.end(),
                          [](const judged_setting& j) { return j.place == standing::may_be_best; });
    return v;
}

double runs_to_separate(const ert_estimate& other, std::uint64_t other_runs, const ert_estimate& best,
                        std::uint64_t best_runs, double level, double power) {
    if (!std::isfinite(other.ert) || !std::isfinite(best.ert) || !(best.ert > 0)) return kNaN;
    const double gap = portable::log(other.ert) - portable::log(best.ert);
    // The distances are the ones that face each other across the gap: other's down to its lower
    // end, best's up to its upper end.
    return runs_for_gap(portable::log(other.ert) - portable::log(other.bounds.low), other_runs,
                        portable::log(best.bounds.high) - portable::log(best.ert), best_runs, gap, level, power);
}

double runs_to_bound(const ert_estimate& other, std::uint64_t other_runs, const ert_estimate& best,
                     std::uint64_t best_runs, double within, double level, double power) {
    if (!std::isfinite(other.ert) || !std::isfinite(best.ert) || !(best.ert > 0) || !(within > 1)) return kNaN;
    // The gap is the room left below within on the log scale: a ratio of 1.10 against 1.25 leaves
    // ln(1.25 / 1.10), about 0.128.
    const double gap = portable::log(within) - (portable::log(other.ert) - portable::log(best.ert));
    // Returned here because runs_for_gap would answer NaN for a negative gap.
    if (gap <= 0) return kInfinity;
    return runs_for_gap(portable::log(other.bounds.high) - portable::log(other.ert), other_runs,
                        portable::log(best.ert) - portable::log(best.bounds.low), best_runs, gap, level, power);
}

}  // namespace statistics
