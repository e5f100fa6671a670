// The anytime views worked out by hand on a small trajectories file.
#include "analysis/anytime.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/analysis/summaries_by_hand.hpp"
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

}  // namespace
