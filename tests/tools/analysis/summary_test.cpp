/*
 * Checks the figures that a summary_builder derives from single runs: success rate, expected
 * running time (ert), quartiles, intervals and the order of the settings. Each test adds
 * experiments with the index of the file they came from, then calls finish with the file names in
 * that order and the cost unit. The expected values are mostly worked out from a handful of runs.
 */
#include "analysis/summary.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/cost.hpp"
#include "statistics/ert.hpp"
#include "statistics/proportion.hpp"
#include "tools/reading/runs_by_hand.hpp"

using reading::experiment;
using reading::parse_parameter_text;

namespace {

const std::string kA = "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950";
const std::string kB = "K:10 G: -2.50000000 E:20 M:0.900 CI:0.500 T:0.950";

// The limit is 25600 / 30 rounded up, 854. The miss is printed with 853, yet it is charged 854
// generations, and in evaluations each cost is multiplied by K=30.
TEST(Summary, CountsCostsInEvaluationsOrGenerationsAndMissesAtWhatTheyRan) {
    const std::string k30 = "K:30 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950";
    for (const auto unit : {analysis::cost_unit::evaluations, analysis::cost_unit::generations}) {
        analysis::summary_builder builder;
        builder.add(tools_test::experiment_of(k30, false, "853", "   1.000"), 0);
        builder.add(tools_test::experiment_of(k30, true, "100", "   8.533"), 0);
        const auto s = builder.finish({"a.dat"}, unit);
        ASSERT_EQ(s.size(), 1u);
        const double scale = unit == analysis::cost_unit::evaluations ? 30.0 : 1.0;
        EXPECT_EQ(s[0].unit, unit);
        EXPECT_EQ(s[0].population, 30u);
        EXPECT_EQ(s[0].generation_limit, 854u);
        // The ert is the cost of all runs over the number of successes, here one: 854 + 100 = 954
        // generations, or 28620 evaluations.
        EXPECT_DOUBLE_EQ(s[0].ert, (854.0 + 100.0) * scale);
        // The median takes in only the runs that reached the goal, so the miss does not move it.
        EXPECT_DOUBLE_EQ(*s[0].cost_median, 100.0 * scale);
        EXPECT_DOUBLE_EQ(analysis::budget(s[0], unit), 854.0 * scale);
        EXPECT_DOUBLE_EQ(analysis::run_cost(s[0], 7.0, unit), 7.0 * scale);
        EXPECT_EQ(s[0].counts.misses.begin()->first, 854.0) << "counts stay in generations";
        EXPECT_GT(s[0].ert_interval.high, s[0].ert);
    }
}

TEST(Summary, GivesErtIntervalsAndQuartilesOfAHandDerivedSetting) {
    // Generations 10, 20 and 30 reached and one miss at limit 256.
    analysis::summary_builder builder;
    builder.add(tools_test::experiment_of(kA, true, "10", "  25.600"), 0);
    builder.add(tools_test::experiment_of(kA, false, "256", "   1.000"), 0);
    builder.add(tools_test::experiment_of(kA, true, "20", "  12.800"), 1);
    builder.add(tools_test::experiment_of(kA, true, "30", "   8.533"), 1);
    const std::vector<analysis::setting_summary> s =
        builder.finish({"a.dat", "b.dat"}, analysis::cost_unit::generations);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].settings, kA);
    EXPECT_EQ(s[0].runs, 4u);
    EXPECT_EQ(s[0].successes, 3u);
    EXPECT_DOUBLE_EQ(s[0].success_rate, 0.75);
    // These are the bounds of Wilson's 95 % interval for 3 of 4: a centre of 0.6275 and a half
    // width of 0.3269.
    EXPECT_NEAR(s[0].success_interval.low, 0.3006, 5e-5);
    EXPECT_NEAR(s[0].success_interval.high, 0.9544, 5e-5);
    // The miss adds its full limit: (10 + 20 + 30 + 256) / 3. The quartiles and the mean cost
    // below leave it out and use 10, 20 and 30 alone.
    EXPECT_DOUBLE_EQ(s[0].ert, 316.0 / 3.0);
    EXPECT_DOUBLE_EQ(*s[0].cost_q1, 15.0);
    EXPECT_DOUBLE_EQ(*s[0].cost_median, 20.0);
    EXPECT_DOUBLE_EQ(*s[0].cost_q3, 25.0);
    EXPECT_DOUBLE_EQ(*s[0].mean_cost, 20.0);
    // Unlike the costs, the mean figure of merit covers all four runs, the miss included.
    EXPECT_NEAR(*s[0].mean_fom, (25.6 + 1.0 + 12.8 + 8.533) / 4, 1e-12);
    EXPECT_EQ(s[0].files, 2u);
    EXPECT_EQ(s[0].source, "") << "runs from two files";
    // The expected bounds come from the statistics library itself, so this checks that the right
    // counts and limit reach it, not the bounds as such.
    EXPECT_DOUBLE_EQ(s[0].ert_interval.low, statistics::ert_interval(s[0].counts, 256.0).low);
    EXPECT_DOUBLE_EQ(s[0].ert_interval.high, statistics::ert_interval(s[0].counts, 256.0).high);
}

// K decides first. The two settings with K=100 also share G, so their error levels 20 and 100
// decide between them.
TEST(Summary, SortsSettingsByTheirValuesAndGivesNoErtWithoutASuccess) {
    analysis::summary_builder builder;
    const std::string k100_e20 = "K:100 G:  3.14159000 E:20 M:0.900 CI:0.500 T:0.950";
    const std::string k9 = "K:9 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950";
    builder.add(tools_test::experiment_of(kA, false, "256", "   1.000"), 0);
    builder.add(tools_test::experiment_of(kB, true, "4", "   1.000"), 0);
    builder.add(tools_test::experiment_of(k100_e20, true, "4", "   1.000"), 0);
    builder.add(tools_test::experiment_of(k9, true, "4", "   1.000"), 0);
    const auto s = builder.finish({"a.dat"});
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].settings, k9) << "9 before 10 and 100: numbers, not texts";
    EXPECT_EQ(s[1].settings, kB);
    EXPECT_EQ(s[2].settings, k100_e20);
    EXPECT_EQ(s[3].settings, kA);
    // One miss and no success leave nothing to divide by: the ert and its upper bound are
    // infinite, and there is no median.
    EXPECT_TRUE(std::isinf(s[3].ert));
    EXPECT_TRUE(std::isfinite(s[3].ert_interval.low)) << "the runs bound the ert from below";
    EXPECT_GT(s[3].ert_interval.low, 0.0);
    EXPECT_TRUE(std::isinf(s[3].ert_interval.high));
    EXPECT_FALSE(s[3].cost_median.has_value());
    EXPECT_EQ(s[3].source, "a.dat");
}

}  // namespace
