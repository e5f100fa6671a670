/*
 * Checks that the curve styles can be told apart: no two of the first kStyledCurves share both
 * colour and dash, and neighbouring curves differ in both.
 */
#include "garesult/charts.hpp"

#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace {

TEST(CurveStyles, TellThirtyCurvesApartByColourAndDashTogether) {
    std::set<std::pair<std::string, std::string>> pairs;
    for (std::size_t c = 0; c < garesult::kStyledCurves; ++c) {
        const garesult::curve_style s = garesult::style_of(c);
        // emplace gives false when the pair is already in the set, so a repeat fails at the later
        // curve.
        EXPECT_TRUE(pairs.emplace(s.colour, s.dash).second) << "curve " << c << " repeats a style";
        if (c > 0) {
            const garesult::curve_style before = garesult::style_of(c - 1);
            EXPECT_NE(std::string(s.colour), before.colour) << "neighbours " << c - 1 << ", " << c;
            EXPECT_NE(std::string(s.dash), before.dash) << "neighbours " << c - 1 << ", " << c;
        }
    }
    EXPECT_EQ(garesult::gnuplot_style(0), "linecolor rgb '#1f5fbf' dashtype 1 pointtype 7");
}

}  // namespace
