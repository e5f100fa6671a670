/*
 * Checks quantiles of run figures and of Student's t distribution. Quantiles are taken from a
 * sorted list or from figures with counts, and both forms must agree. Quartiles accept unsorted
 * runs and rank those without a number as infinite. The t quantiles are compared with R and scipy
 * from one degree of freedom to a million.
 */
#include "statistics/quantile.hpp"
#include "statistics/student_t.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The position is (n - 1) p, counted from 0: for four values and p = 0.25 it is 0.75, so the
// result is 10 + 0.75 x 10 = 17.5.
TEST(Quantile, InterpolatesBetweenOrderStatistics) {
    const std::vector<double> v = {10, 20, 30, 40};
    EXPECT_DOUBLE_EQ(statistics::quantile(v, 0.25), 17.5);
    EXPECT_DOUBLE_EQ(statistics::quantile(v, 0.5), 25.0);
    EXPECT_DOUBLE_EQ(statistics::quantile(v, 1.0), 40.0);
    // Position 1.5 lies between two infinities, where plain interpolation would compute inf - inf,
    // a NaN.
    EXPECT_EQ(statistics::quantile({1.0, kInf, kInf}, 0.75), kInf) << "no NaN between infinities";
}

TEST(Quantile, OfCountsIsTheQuantileOfTheRunsTheyStandFor) {
    // R: quantile(c(5, 5, 5, 8, 13, 13), c(0.25, 0.5, 0.75), type = 7) gives 5, 6.5, 11.75.
    const statistics::figure_counts counts = {{5, 3}, {8, 1}, {13, 2}};
    // The 6 is the sum of the counts. For 0.75 the position is 3.75, between the 8 and the first
    // 13: 8 + 0.75 x 5 = 11.75.
    EXPECT_DOUBLE_EQ(statistics::quantile(counts, 6, 0.25), 5.0);
    EXPECT_DOUBLE_EQ(statistics::quantile(counts, 6, 0.5), 6.5);
    EXPECT_DOUBLE_EQ(statistics::quantile(counts, 6, 0.75), 11.75);
    EXPECT_DOUBLE_EQ(statistics::quantile(counts, 6, 0.75), statistics::quantile({5, 5, 5, 8, 13, 13}, 0.75));
}

TEST(Quartiles, TakeRunsWithoutAFigureAsInfiniteAndAfterEveryOther) {
    // Four runs, one without any figure yet (infinite) and one whose figure is no number.
    const statistics::quartiles q = statistics::quartiles_of({2.0, kNaN, 1.0, kInf});
    // Ranked, the runs are 1, 2, inf, inf. The first quartile sits at 0.75 between 1 and 2, while
    // the median at 1.5 already reaches towards infinity.
    EXPECT_DOUBLE_EQ(q.q1, 1.75);
    EXPECT_EQ(q.median, kInf);
    EXPECT_EQ(q.q3, kInf);
    // Every run without a number counts as infinite, however many there are.
    EXPECT_EQ(statistics::quartiles_of({1.0, kNaN, kNaN}).q3, kInf);
    EXPECT_EQ(statistics::quartiles_of({1.0, kNaN, kNaN}).median, kInf);
    const statistics::quartiles none = statistics::quartiles_of({});
    EXPECT_TRUE(std::isnan(none.median));
    // The limit itself counts, and the run without a number stays in the total: 2 of 4.
    EXPECT_DOUBLE_EQ(statistics::share_at_most({1.0, 5.0, kNaN, 10.0}, 5.0), 0.5);
}

TEST(StudentT, MatchesR) {
    // R's qt(0.975, nu).
    const std::pair<std::uint64_t, double> points[] = {
        {1, 12.706204736174694}, {2, 4.3026527297494619},  {3, 3.1824463052837078},
        {5, 2.5705818356363137}, {30, 2.0422724563012378}, {1999, 1.9611514201705613},
        {2000, 1.9611508260994375}, {1000000, 1.9599663568141066}};
    // The default level 0.95 means the 0.975 quantile. From 1999 to 2000 the value falls by only
    // 6e-7, yet the tolerance of about 2e-9 would still show a jump between them.
    for (const auto& [nu, t] : points) EXPECT_NEAR(statistics::student_t_quantile(nu), t, 1e-9 * t) << nu;
    // At other levels: scipy's t.ppf (independent_figures.py), series and expansion alike.
    const std::tuple<std::uint64_t, double, double> others[] = {{1, 0.99, 63.656741162873992},
                                                                {5, 0.975, 3.1633814497486239},
                                                                {30, 1 - 0.05 / 7, 2.8872098445868875},
                                                                {2500, 0.99, 2.5777973369278229}};
    for (const auto& [nu, level, t] : others)
        EXPECT_NEAR(statistics::student_t_quantile(nu, level), t, 1e-9 * t) << nu << " at " << level;
}

}  // namespace
