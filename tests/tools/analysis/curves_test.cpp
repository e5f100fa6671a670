#include "analysis/curves.hpp"

#include <cmath>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "analysis/settings.hpp"
#include "tools/analysis/summaries_by_hand.hpp"
#include "tools/reading/runs_by_hand.hpp"

using analysis::cost_unit;

namespace {

TEST(EcdfCurves, MergeOnlyCurvesOfTheSameStepsAndBudget) {
    // K=10 and K=20 reach the goal alike but have budgets 2560 and 1280; the two
    // M values of K=10 share steps and budget.
    const auto summaries = tools_test::summaries_of({{tools_test::setting_text(10, "3.14159000", 100, "0.800"), {5, 0}},
                                         {tools_test::setting_text(10), {5, 0}},
                                         {tools_test::setting_text(20), {5, 0}},
                                         {tools_test::setting_text(30), {2}}});
    EXPECT_EQ(analysis::setting_labels(summaries),
              (std::vector<std::string>{"K=10 M=0.800", "K=10 M=0.900", "K=20 M=0.900", "K=30 M=0.900"}));
    const auto curves = analysis::ecdf_curves(summaries);
    ASSERT_EQ(curves.size(), 3u);
    EXPECT_EQ(curves[0].label, "K=10 M=0.800, K=10 M=0.900 (the same curve)");
    EXPECT_EQ(curves[0].steps, (std::vector<std::pair<double, double>>{{5.0, 0.5}}));
    EXPECT_EQ(curves[0].budget, 2560.0);
    EXPECT_EQ(curves[1].budget, 1280.0);
    EXPECT_EQ(curves[2].budget, 854.0) << "every run reached the goal: the budget from K and E, 25600 / 30 "
                                          "rounded up";
}

// The mean of a step curve over a log axis, worked out by hand: 0 over the first decade,
// 0.5 over the second, 1 over the third.
TEST(Curves, MeanOverALogAxis) {
    const std::vector<std::pair<double, double>> steps = {{10, 0.5}, {100, 1.0}};
    EXPECT_DOUBLE_EQ(analysis::log_axis_mean(steps, 1, 1000, 0.0), 0.5);
    EXPECT_DOUBLE_EQ(analysis::log_axis_mean(steps, 10, 1000, 0.0), 0.75);
    EXPECT_DOUBLE_EQ(analysis::log_axis_mean(steps, 1, 10, 0.25), 0.25) << "before the first step";
    EXPECT_DOUBLE_EQ(analysis::log_axis_mean({}, 1, 100, 3.0), 3.0);
    EXPECT_TRUE(std::isinf(analysis::log_axis_mean({{10, HUGE_VAL}}, 1, 100, 0.0)));
    EXPECT_TRUE(std::isnan(analysis::log_axis_mean(steps, 0, 100, 0.0))) << "no log axis from 0";
    EXPECT_TRUE(std::isnan(analysis::log_axis_mean(steps, 100, 100, 0.0)));
}

}  // namespace
