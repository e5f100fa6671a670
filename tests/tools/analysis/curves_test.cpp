#include "analysis/curves.hpp"

#include <cmath>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "analysis/settings.hpp"

using analysis::cost_unit;

namespace {

// Runs of settings given as "K:.. G:.. E:.." texts: each run a generation
// reached, or a miss (0).
struct runs_of {
    std::string settings;
    std::vector<int> generations;
};

std::vector<analysis::setting_summary> summaries_of(const std::vector<runs_of>& settings,
                                                    cost_unit unit = cost_unit::generations) {
    analysis::summary_builder builder;
    for (const runs_of& s : settings)
        for (const int g : s.generations) {
            reading::experiment e;
            e.parameter_text = s.settings + " FOM:   1.000";
            e.parameters = *reading::parse_parameter_text(e.parameter_text);
            e.outcome = {g > 0, std::to_string(g > 0 ? g : 1)};
            builder.add(e, 0);
        }
    return builder.finish({"a.dat"}, unit);
}

std::string setting(int k, const char* goal = "3.14159000", int e = 100, const char* m = "0.900") {
    return "K:" + std::to_string(k) + (goal[0] == '-' ? " G: " : " G:  ") + goal + " E:" + std::to_string(e) +
           " M:" + m + " CI:0.500 T:0.950";
}

TEST(EcdfCurves, MergeOnlyCurvesOfTheSameStepsAndBudget) {
    // K=10 and K=20 reach the goal alike but have budgets 2560 and 1280; the two
    // M values of K=10 share steps and budget.
    const auto summaries = summaries_of({{setting(10, "3.14159000", 100, "0.800"), {5, 0}},
                                         {setting(10), {5, 0}},
                                         {setting(20), {5, 0}},
                                         {setting(30), {2}}});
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

}  // namespace
