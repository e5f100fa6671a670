/*
 * Walks through all the styled curves in order to check that no pair of colour and dash comes
 * twice and that neighbours differ in both, then pins the exact gnuplot text of the first style.
 */
#include "views/styles.hpp"

#include <cmath>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "views/gnuplot.hpp"

namespace {

TEST(CurveStyles, TellThirtyCurvesApartByColourAndDashTogether) {
    std::set<std::pair<std::string, std::string>> pairs;
    for (std::size_t c = 0; c < views::kStyledCurves; ++c) {
        const views::curve_style s = views::style_of(c);
        // The set refuses a pair it already holds, so second is false exactly when an earlier
        // curve had the same style.
        EXPECT_TRUE(pairs.emplace(s.colour, s.dash).second) << "curve " << c << " repeats a style";
        if (c > 0) {
            const views::curve_style before = views::style_of(c - 1);
            EXPECT_NE(std::string(s.colour), before.colour) << "neighbours " << c - 1 << ", " << c;
            EXPECT_NE(std::string(s.dash), before.dash) << "neighbours " << c - 1 << ", " << c;
        }
    }
    EXPECT_EQ(views::gnuplot_style(0), "linecolor rgb '#1f5fbf' dashtype 1 pointtype 7");
}

// Runs of settings given as "K:.. G:.. E:.." texts: each run a generation
// reached, or a miss (0).
struct runs_of {
    std::string settings;
    std::vector<int> generations;
};

}  // namespace
