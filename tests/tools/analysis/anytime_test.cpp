// The anytime views worked out by hand on a small trajectories file.
#include "analysis/anytime.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/analysis/summaries_by_hand.hpp"
#include "statistics/ert.hpp"
#include "tools/reading/runs_by_hand.hpp"

namespace {

using analysis::anytime_builder;
using analysis::anytime_setting;
using reading::trajectory;

TEST(AnytimeViews, FixedTargetByHand) {
    // Targets 100, 50, 10 (the tolerance): run 1 reaches them in generations 1, 3 and 5
    // (the goal), run 2 in 2 and 10 and never; in evaluations (K = 10) 10, 30, 50, 20, 100.
    const auto views = tools_test::anytime_of(tools_test::two_trajectories(), {{100, 50, 10}, {}, analysis::cost_unit::evaluations});
    ASSERT_EQ(views.size(), 1u);
    const anytime_setting& v = views[0];
    EXPECT_EQ(v.runs, 2u);
    EXPECT_EQ(v.achieved, 1u);
    const std::vector<std::pair<double, double>> ecdf = {{10, 1.0 / 6}, {20, 2.0 / 6}, {30, 3.0 / 6},
                                                         {50, 4.0 / 6}, {100, 5.0 / 6}};
    EXPECT_EQ(v.ecdf, ecdf);
    ASSERT_EQ(v.per_target.size(), 3u);
    EXPECT_DOUBLE_EQ(v.per_target[0].ert, (10 + 20) / 2.0);
    EXPECT_DOUBLE_EQ(v.per_target[1].ert, (30 + 100) / 2.0);
    EXPECT_DOUBLE_EQ(v.per_target[2].ert, 50 + 2560);  // the miss costs its 256 generations
    EXPECT_EQ(v.per_target[2].reached, 1u);
    EXPECT_DOUBLE_EQ(v.budget, 2560);

    const auto in_generations = tools_test::anytime_of(tools_test::two_trajectories(), {{100, 50, 10}, {}, analysis::cost_unit::generations});
    EXPECT_DOUBLE_EQ(in_generations[0].per_target[2].ert, 5 + 256);
    EXPECT_EQ(in_generations[0].ecdf.front(), (std::pair<double, double>{1, 1.0 / 6}));
}

TEST(AnytimeViews, FixedBudgetByHand) {
    // Budgets in evaluations: 5 is within no generation; 40 is generation 4 (best 12 and
    // 60); 50 is generation 5, where run 1 is within the tolerance (10) and run 2 at 60.
    const auto views = tools_test::anytime_of(tools_test::two_trajectories(), {{100, 50, 10}, {5, 40, 50}, analysis::cost_unit::evaluations});
    const anytime_setting& v = views[0];
    ASSERT_EQ(v.table.size(), 3u);
    EXPECT_TRUE(std::isinf(v.table[0].at.median));
    EXPECT_EQ(v.table[0].below, (std::vector<double>{0, 0, 0}));
    EXPECT_DOUBLE_EQ(v.table[1].at.q1, 24);  // type 7 over {12, 60}
    EXPECT_DOUBLE_EQ(v.table[1].at.median, 36);
    EXPECT_DOUBLE_EQ(v.table[1].at.q3, 48);
    EXPECT_EQ(v.table[1].below, (std::vector<double>{1, 0.5, 0}));
    EXPECT_DOUBLE_EQ(v.table[2].at.median, 35);
    EXPECT_EQ(v.table[2].below, (std::vector<double>{1, 0.5, 0.5}));
    // The curve runs from generation 1 to the limit; at the end run 2 stands at 20.
    ASSERT_FALSE(v.curve.empty());
    EXPECT_DOUBLE_EQ(v.curve.front().budget, 10);
    EXPECT_DOUBLE_EQ(v.curve.front().median, (80 + 150) / 2.0);
    EXPECT_DOUBLE_EQ(v.curve.back().budget, 2560);
    EXPECT_DOUBLE_EQ(v.curve.back().median, (10 + 20) / 2.0);
}

TEST(AnytimeViews, BudgetFiguresAreTheNumbersAsRead) {
    // One run: at every budget its best distance is the figure the file holds, which a
    // float would have moved (203386.19685 is 203386.203125 as a float).
    const std::string text = tools_test::kTrajectoriesHeader +
                             "1\tK:10 G:  3.14159000 E:10 M:0.900 CI:0.500 T:0.950\tmissed\t256\t1:203386.19685\n";
    const auto v = tools_test::anytime_of(text, {{}, {100}, analysis::cost_unit::evaluations});
    ASSERT_EQ(v.size(), 1u);
    for (const analysis::budget_point& p : v[0].curve) {
        EXPECT_EQ(p.q3, 203386.19685) << p.budget;
        EXPECT_EQ(p.median, 203386.19685) << p.budget;
    }
    EXPECT_EQ(v[0].table[0].at.q1, 203386.19685);
}

TEST(AnytimeViews, DefaultTargetsRunFromTheGoalToTheTolerance) {
    const std::vector<double> t = analysis::default_targets(100);
    ASSERT_EQ(t.size(), static_cast<std::size_t>(analysis::kDefaultTargets));
    EXPECT_EQ(t.front(), 100);
    EXPECT_EQ(t.back(), 1);
    for (std::size_t i = 1; i < t.size(); ++i) EXPECT_NEAR(std::log10(t[i - 1] / t[i]), 2.0 / 9, 1e-12);
    EXPECT_EQ(analysis::default_targets(1), std::vector<double>{100});
    // A negative goal prints negative percentages; their size counts, and the goal is never reached.
    const std::string negative =
        tools_test::kTrajectoriesHeader +
        "1\tK:10 G: -3.14159000 E:10 M:0.900 CI:0.500 T:0.950\tmissed\t256\t1:-50.00000 7:-5.00000\n";
    const auto v = tools_test::anytime_of(negative, {{}, {}, analysis::cost_unit::generations});
    EXPECT_EQ(v[0].per_target.back().reached, 1u);  // 5 % is within the tolerance's size
    EXPECT_DOUBLE_EQ(v[0].per_target.back().ert, 7);
}

// The interval of the ert per target is the summary's, over the runs by the generation
// they reached the target in and those that stopped without: a run that reached the goal
// above a target below the tolerance stops short of it, at its own last generation.
TEST(AnytimeViews, ErtPerTargetHasTheSummarysInterval) {
    const auto views = tools_test::anytime_of(tools_test::two_trajectories(),
                                              {{100, 50, 10, 1}, {}, analysis::cost_unit::evaluations});
    const anytime_setting& v = views[0];
    ASSERT_EQ(v.per_target.size(), 4u);
    const std::vector<statistics::run_counts> counts = {
        {{{1, 1}, {2, 1}}, {}},   // 100 %: generations 1 and 2
        {{{3, 1}, {10, 1}}, {}},  // 50 %
        {{{5, 1}}, {{256, 1}}},   // 10 %, the tolerance: the goal in 5, a miss
        {{}, {{5, 1}, {256, 1}}}, // 1 %: nobody; the first run stopped at 5
    };
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const statistics::interval g = statistics::ert_interval(counts[i], 256);
        EXPECT_DOUBLE_EQ(v.per_target[i].ert_interval.low, 10 * g.low) << v.per_target[i].target;
        if (std::isinf(g.high)) EXPECT_TRUE(std::isinf(v.per_target[i].ert_interval.high));
        else EXPECT_DOUBLE_EQ(v.per_target[i].ert_interval.high, 10 * g.high) << v.per_target[i].target;
        EXPECT_LE(v.per_target[i].ert_interval.low, v.per_target[i].ert);
    }
    EXPECT_TRUE(std::isinf(v.per_target[3].ert));
}

// A run at the goal is counted at each budget from its last generation on, so that a
// quartile among those runs reads "reached", not the tolerance as a distance.
TEST(AnytimeViews, CountsTheRunsAtTheGoalByEachBudget) {
    const auto views = tools_test::anytime_of(tools_test::two_trajectories(), {{}, {40, 50}, analysis::cost_unit::evaluations});
    const anytime_setting& v = views[0];
    for (const analysis::budget_point& p : v.curve) EXPECT_EQ(p.reached, p.budget >= 50 ? 1u : 0u) << p.budget;
    EXPECT_EQ(v.table[0].at.reached, 0u);
    EXPECT_EQ(v.table[1].at.reached, 1u);
    struct row {
        std::uint64_t reached, runs;
        double p;
        bool goal;
    };
    const row rows[] = {
        {0, 5, 0.5, false}, {3, 5, 0.5, true},  {2, 5, 0.5, false}, {2, 4, 0.25, true}, {1, 4, 0.25, false},
        {4, 4, 0.75, true}, {1, 1, 0.5, true},  {1, 2, 0.5, false}, {0, 0, 0.5, false},
    };
    for (const row& r : rows)
        EXPECT_EQ(analysis::goal_reached(r.reached, r.runs, r.p), r.goal) << r.reached << " of " << r.runs << " at " << r.p;
}

// Settings whose curves cross are ranked by where they lie on the whole.
TEST(AnytimeViews, ScoresSettingsOverTheBudgetsTheyShare) {
    const std::string fast = "K:10 G:  3.14159000 E:10 M:0.500 CI:0.500 T:0.950";
    const std::string slow = "K:10 G:  3.14159000 E:10 M:0.900 CI:0.500 T:0.950";
    const std::string text = tools_test::kTrajectoriesHeader + "1\t" + fast + "\tachieved\t20\t1:90.00000 2:40.00000\n" +
                             "2\t" + fast + "\tachieved\t30\t1:90.00000 3:50.00000\n" + "1\t" + slow +
                             "\tmissed\t256\t1:50.00000 100:20.00000\n" + "2\t" + slow +
                             "\tmissed\t256\t1:60.00000 200:15.00000\n";
    const auto views = tools_test::anytime_of(text, {{}, {}, analysis::cost_unit::generations});
    ASSERT_EQ(views.size(), 2u);
    const std::vector<double> budget = analysis::budget_scores(views), target = analysis::target_scores(views);
    EXPECT_LT(budget[0], budget[1]) << "M=0.5 lies lower on the whole, though higher at first";
    EXPECT_GT(target[0], target[1]);
}

}  // namespace
