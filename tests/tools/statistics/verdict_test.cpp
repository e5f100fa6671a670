#include "statistics/verdict.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Counts of runs given one by one: successes at their cost, misses at theirs.
statistics::run_counts counts_of(const std::vector<double>& successes, const std::vector<double>& misses) {
    std::map<double, std::uint64_t> s, m;
    for (double x : successes) ++s[x];
    for (double x : misses) ++m[x];
    return {{s.begin(), s.end()}, {m.begin(), m.end()}};
}

// `count` costs from + (i x step) mod modulo, as independent_figures.py draws them.
std::vector<double> spread(int count, int from, int step, int modulo) {
    std::vector<double> v;
    for (int i = 0; i < count; ++i) v.push_back(from + (i * step) % modulo);
    return v;
}

TEST(VerdictLevel, IsBonferronisOverTheComparisonsWithTheBest) {
    EXPECT_DOUBLE_EQ(statistics::verdict_level(1), 0.95);
    EXPECT_DOUBLE_EQ(statistics::verdict_level(2), 0.95);
    EXPECT_DOUBLE_EQ(statistics::verdict_level(8), 1 - 0.05 / 7);
    EXPECT_DOUBLE_EQ(statistics::verdict_level(8, 0.01), 1 - 0.01 / 7);
}

// Figures of independent_figures.py (scipy's quantiles, Python's own sums): three settings,
// so every interval is at 1 - 0.05 / 2.
TEST(JudgeTask, MatchesAnIndependentImplementation) {
    const statistics::run_counts best = counts_of(spread(40, 10, 7, 31), {});
    const statistics::run_counts near = counts_of(spread(30, 12, 11, 29), {256});
    const statistics::run_counts far = counts_of(spread(30, 60, 13, 41), std::vector<double>(10, 256));
    const statistics::task_verdict v = statistics::judge_task({{&far, 1, 256}, {&best, 1, 256}, {&near, 1, 256}});
    EXPECT_DOUBLE_EQ(v.level, 0.975);
    ASSERT_TRUE(v.has_best);
    ASSERT_EQ(v.rows.size(), 3u);
    struct expected {
        std::size_t index;
        statistics::standing place;
        double ert, low, high, ratio, ratio_low, ratio_high;
    };
    const expected rows[] = {
        {1, statistics::standing::best, 24.825, 21.475793161026573, 57.151836196883465, 1, 1, 1},
        {2, statistics::standing::may_be_best, 34.06666666666667, 25.827790985428621, 85.826909412175183,
         1.3722725746894933, 0.56997930926102658, 3.4965526790296342},
        {0, statistics::standing::worse, 165.73333333333332, 118.54971495802475, 269.91218569485113,
         6.6760657938905679, 2.7179402653226754, 11.104186695990759},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const statistics::judged_setting& j = v.rows[i];
        const expected& e = rows[i];
        EXPECT_EQ(j.index, e.index) << i;
        EXPECT_EQ(j.place, e.place) << i;
        EXPECT_NEAR(j.ert, e.ert, 1e-12 * e.ert) << i;
        EXPECT_NEAR(j.ert_bounds.low, e.low, 1e-9 * e.low) << i;
        EXPECT_NEAR(j.ert_bounds.high, e.high, 1e-9 * e.high) << i;
        EXPECT_NEAR(j.ratio.ratio, e.ratio, 1e-12 * e.ratio) << i;
        EXPECT_NEAR(j.ratio.bounds.low, e.ratio_low, 1e-9 * e.ratio_low) << i;
        EXPECT_NEAR(j.ratio.bounds.high, e.ratio_high, 1e-9 * e.ratio_high) << i;
        EXPECT_EQ(j.worse, j.ratio.bounds.low > 1) << i;
    }
    EXPECT_EQ(v.rows[1].runs_needed, 571);
    EXPECT_TRUE(std::isnan(v.rows[0].runs_needed)) << "none for the best";
    EXPECT_TRUE(std::isnan(v.rows[2].runs_needed)) << "none for a setting already told apart";
    const statistics::judged_setting &b = v.rows[0], &o = v.rows[1];
    EXPECT_EQ(statistics::runs_to_bound({o.ert, o.ert_bounds}, o.runs, {b.ert, b.ert_bounds}, b.runs, 1.5, v.level),
              6524);
}

// The truly best setting is called worse only when an interval misses: equal runs are
// never told apart, whatever their number, and no number of runs would do it.
TEST(JudgeTask, NeverTellsEqualRunsApart) {
    const statistics::run_counts a = counts_of(spread(3000, 10, 7, 31), std::vector<double>(30, 256));
    const statistics::task_verdict v = statistics::judge_task({{&a, 1, 256}, {&a, 1, 256}});
    ASSERT_EQ(v.rows.size(), 2u);
    EXPECT_EQ(v.rows[0].index, 0u) << "a tie goes to the setting given first";
    EXPECT_EQ(v.rows[1].place, statistics::standing::may_be_best);
    EXPECT_EQ(v.rows[1].ratio.ratio, 1.0);
    EXPECT_EQ(v.rows[1].runs_needed, kInf);
}

// A setting without a success has an infinite ert, is compared by its lower bound, and
// comes after every finite one; one whose cost is unknown is not compared and comes last.
TEST(JudgeTask, PutsInfiniteAndUnknownErtsLastAndCountsOnlyTheComparedOnes) {
    const statistics::run_counts quick = counts_of(spread(20, 5, 3, 7), {});
    const statistics::run_counts never = counts_of({}, std::vector<double>(20, 256));
    const statistics::run_counts few = counts_of({}, {5});  // one miss, at a small budget
    const statistics::task_verdict v =
        statistics::judge_task({{&few, 1, 5}, {&quick, kNaN, 256}, {&never, 1, 256}, {&quick, 1, 256}});
    EXPECT_DOUBLE_EQ(v.level, 1 - 0.05 / 2) << "the unknown one is not compared";
    ASSERT_EQ(v.rows.size(), 4u);
    EXPECT_EQ(v.rows[0].index, 3u);
    // One cheap miss cannot show that its setting is dearer; twenty dear ones can.
    EXPECT_EQ(v.rows[1].index, 0u);
    EXPECT_EQ(v.rows[1].place, statistics::standing::may_be_best);
    EXPECT_EQ(v.rows[1].ratio.ratio, kInf);
    EXPECT_TRUE(std::isnan(v.rows[1].runs_needed));
    EXPECT_EQ(v.rows[2].index, 2u);
    EXPECT_EQ(v.rows[2].place, statistics::standing::worse);
    EXPECT_GT(v.rows[2].ratio.bounds.low, 1.0);
    EXPECT_EQ(v.rows[3].index, 1u);
    EXPECT_EQ(v.rows[3].place, statistics::standing::unknown);
    EXPECT_TRUE(std::isnan(v.rows[3].ratio.ratio));
    EXPECT_FALSE(v.rows[3].worse);

    const statistics::task_verdict none = statistics::judge_task({{&never, 1, 256}, {&few, 1, 256}});
    EXPECT_FALSE(none.has_best);
    for (const statistics::judged_setting& j : none.rows) {
        EXPECT_EQ(j.place, statistics::standing::unknown);
        EXPECT_TRUE(std::isnan(j.ratio.bounds.low));
    }
}

// The cost of a figure scales the erts and their intervals, not the verdict.
TEST(JudgeTask, TakesTheCostOfAFigure) {
    const statistics::run_counts a = counts_of(spread(30, 10, 7, 31), {256});
    const statistics::run_counts b = counts_of(spread(30, 20, 7, 31), {});
    const statistics::task_verdict generations = statistics::judge_task({{&a, 1, 256}, {&b, 1, 256}});
    const statistics::task_verdict evaluations = statistics::judge_task({{&a, 10, 256}, {&b, 10, 256}});
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(generations.rows[i].index, evaluations.rows[i].index);
        EXPECT_NEAR(evaluations.rows[i].ert, 10 * generations.rows[i].ert, 1e-9 * evaluations.rows[i].ert);
        EXPECT_NEAR(evaluations.rows[i].ert_bounds.high, 10 * generations.rows[i].ert_bounds.high,
                    1e-9 * evaluations.rows[i].ert_bounds.high);
        EXPECT_NEAR(evaluations.rows[i].ratio.bounds.low, generations.rows[i].ratio.bounds.low, 1e-12);
    }
}

// The verdict against a computation of the test's own: the percentile bootstrap of the
// ert ratio (Efron and Tibshirani 1993, "An introduction to the bootstrap", ch. 13), 4000
// resamples of both settings' runs. With thousands of runs the two intervals must agree
// to a tenth of their width on the log scale (they agree to about a twentieth), and so
// must the verdicts, also when the difference in ert comes from rare misses that cost the
// whole budget.
TEST(JudgeTask, AgreesWithABootstrapOfTheErtRatio) {
    struct setting {
        double mu, sigma, stuck;  // lognormal run lengths; `stuck`: the share that never succeeds
    };
    struct scenario {
        const char* what;
        setting a, b;
        bool worse;
    };
    const scenario scenarios[] = {
        {"clearly dearer", {4.0, 1.0, 0.0}, {4.2, 1.0, 0.0}, true},
        {"nearly equal", {4.0, 1.0, 0.0}, {4.02, 1.0, 0.0}, false},
        {"dearer by rare misses of the whole budget", {4.0, 0.8, 0.0}, {4.0, 0.8, 0.01}, true},
    };
    constexpr double kLimit = 2000;
    constexpr int kRuns = 3000;
    std::mt19937_64 rng(20270103);
    for (const scenario& sc : scenarios) {
        // Each run's cost and whether it reached the goal.
        auto draw = [&](const setting& s) {
            std::lognormal_distribution<double> length(s.mu, s.sigma);
            std::uniform_real_distribution<double> u(0, 1);
            std::vector<std::pair<double, bool>> runs;
            for (int i = 0; i < kRuns; ++i) {
                const double x = u(rng) < s.stuck ? kInf : std::max(1.0, std::ceil(length(rng)));
                runs.emplace_back(std::min(x, kLimit), x <= kLimit);
            }
            return runs;
        };
        const auto runs_a = draw(sc.a), runs_b = draw(sc.b);
        auto counts = [](const std::vector<std::pair<double, bool>>& runs) {
            std::vector<double> s, m;
            for (const auto& [cost, reached] : runs) (reached ? s : m).push_back(cost);
            return counts_of(s, m);
        };
        const statistics::run_counts ca = counts(runs_a), cb = counts(runs_b);
        const statistics::task_verdict v = statistics::judge_task({{&ca, 1, kLimit}, {&cb, 1, kLimit}});
        ASSERT_EQ(v.rows.size(), 2u);
        const auto& best_runs = v.rows[0].index == 0 ? runs_a : runs_b;
        const auto& other_runs = v.rows[0].index == 0 ? runs_b : runs_a;
        auto ert = [](const std::vector<std::pair<double, bool>>& runs, const std::vector<std::size_t>& pick) {
            double cost = 0, successes = 0;
            for (std::size_t i : pick) cost += runs[i].first, successes += runs[i].second ? 1 : 0;
            return cost / successes;
        };
        std::uniform_int_distribution<std::size_t> any(0, kRuns - 1);
        std::vector<double> ratios;
        std::vector<std::size_t> pick_a(kRuns), pick_b(kRuns);
        for (int r = 0; r < 4000; ++r) {
            for (auto& i : pick_a) i = any(rng);
            for (auto& i : pick_b) i = any(rng);
            ratios.push_back(ert(other_runs, pick_a) / ert(best_runs, pick_b));
        }
        std::sort(ratios.begin(), ratios.end());
        const double boot_low = ratios[100], boot_high = ratios[3899];  // 2.5 % and 97.5 %
        const statistics::ratio_estimate& e = v.rows[1].ratio;
        const double width = std::log(e.bounds.high) - std::log(e.bounds.low);
        EXPECT_NEAR(std::log(e.bounds.low), std::log(boot_low), 0.1 * width) << sc.what;
        EXPECT_NEAR(std::log(e.bounds.high), std::log(boot_high), 0.1 * width) << sc.what;
        EXPECT_EQ(v.rows[1].worse, sc.worse) << sc.what;
        EXPECT_EQ(boot_low > 1, sc.worse) << sc.what << ": the bootstrap's verdict";
    }
}

}  // namespace
