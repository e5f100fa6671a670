/*
 * Checks confidence bounds for a success rate of k out of n against figures from R and scipy. The
 * Wilson interval and the exact lower bound are tested alone first, then lower_rate_bound is held
 * to the lesser of the two. The normal point, which sets the width of the Wilson interval, is
 * checked at several levels. The last test inverts unlike_share to recover the chance it was built
 * from.
 */
#include "statistics/proportion.hpp"

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <utility>

#include <gtest/gtest.h>

namespace {

// R's prop.test(k, n, correct = FALSE)$conf.int: the Wilson score interval.
struct WilsonCase {
    std::uint64_t k, n;
    double low, high;
};
// Rows 0 and 10 of 10, and 1 and 999 of 1000, mirror each other: each low end is 1 minus the
// other's high end. With every run a success the low end is n / (n + z^2), so 10 of 10 gives 10 /
// 13.84 = 0.7225.
const WilsonCase kWilsonCases[] = {
    {3, 4, 0.30064184258240201, 0.95441273919029945},
    {0, 10, 0, 0.27753279986288915},
    {10, 10, 0.72246720013711085, 1},
    {1, 1000, 0.00017654637062607817, 0.0056425585979579338},
    {999, 1000, 0.99435744140204207, 0.99982345362937386},
    {17, 53, 0.21092214079135072, 0.45481479850967371},
    {1, 1, 0.2065493143772375, 1},
};

TEST(WilsonInterval, MatchesR) {
    for (const WilsonCase& c : kWilsonCases) {
        const statistics::interval i = statistics::wilson_interval(c.k, c.n);
        EXPECT_NEAR(i.low, c.low, 1e-12) << c.k << " of " << c.n;
        EXPECT_NEAR(i.high, c.high, 1e-12) << c.k << " of " << c.n;
    }
}

// At k = 0 the centre and the half-width are equal and cancel, but rounding could leave a tiny
// remainder, so the ends are compared exactly rather than within a tolerance.
TEST(WilsonInterval, EndsExactlyAtZeroAndOne) {
    EXPECT_EQ(statistics::wilson_interval(0, 7).low, 0.0);
    EXPECT_EQ(statistics::wilson_interval(7, 7).high, 1.0);
    EXPECT_GT(statistics::wilson_interval(1, 7).low, 0.0);
    EXPECT_LT(statistics::wilson_interval(6, 7).high, 1.0);
}

// Points, bounds and intervals at other levels than 95 %, for the verdict's Bonferroni
// levels: scipy's norm.ppf, beta.ppf and the Wilson formula (independent_figures.py).
TEST(NormalPoint, MatchesScipyAtEveryLevel) {
    // The level is two-sided: 0.95 leaves 0.025 in each tail. The default level must give the
    // constant itself, bit for bit.
    EXPECT_EQ(statistics::normal_point(0.95), statistics::kZ95);
    const std::pair<double, double> points[] = {
        {0.99, 2.5758293035489004}, {0.975, 2.2414027276049469}, {1 - 0.05 / 7, 2.6901095271588669}};
    for (const auto& [level, z] : points) EXPECT_NEAR(statistics::normal_point(level), z, 1e-12 * z) << level;
}

struct ExactCase {
    std::uint64_t k, n;
    double level, exact, wilson_low, wilson_high;
};
// The exact bound is one-sided and Wilson's interval two-sided, so either can be the lower. For 7
// of 7 the exact bound is 0.05^(1/7) = 0.652 and Wilson's 0.646 is the lesser; for 2 of 5 the
// exact 0.076 lies below Wilson's 0.118.
const ExactCase kExactCases[] = {
    {2, 5, 0.95, 0.076440391412328931, 0.11762077423264783, 0.76927571872398703},
    {3, 10, 0.99, 0.047506998951161269, 0.079566316523065728, 0.67997532079889744},
    {1, 1000, 0.95, 5.1291978909017852e-05, 0.00017654637062607852, 0.0056425585979579355},
    {7, 7, 0.95, 0.65183634486883923, 0.64566956493331262, 1.0},
    {40, 50, 0.95, 0.68440393857998616, 0.66962894067774592, 0.88756249984223901},
};

TEST(ExactLowerBound, MatchesScipyAndTheRateTakesTheLesserOfItAndWilsons) {
    for (const ExactCase& c : kExactCases) {
        EXPECT_NEAR(statistics::exact_lower_bound(c.k, c.n, c.level), c.exact, 1e-12 * c.exact) << c.k << "/" << c.n;
        const statistics::interval w = statistics::wilson_interval(c.k, c.n, c.level);
        EXPECT_NEAR(w.low, c.wilson_low, 1e-12) << c.k << "/" << c.n;
        EXPECT_NEAR(w.high, c.wilson_high, 1e-12) << c.k << "/" << c.n;
        EXPECT_NEAR(statistics::lower_rate_bound(c.k, c.n, c.level), std::min(c.exact, c.wilson_low), 1e-12)
            << c.k << "/" << c.n;
    }
    // Without a success no rate above zero can be ruled out from below.
    EXPECT_EQ(statistics::exact_lower_bound(0, 10, 0.95), 0.0);
    EXPECT_EQ(statistics::lower_rate_bound(0, 10, 0.95), 0.0);
    // Millions of runs: the search stays quick and exact enough.
    const double rate = static_cast<double>(statistics::lower_rate_bound(3'000'000, 6'000'000, 0.95));
    // At this size the normal approximation serves as reference: 0.5 - 1.96 x 0.000204 is about
    // 0.4996.
    EXPECT_NEAR(rate, 0.5 - statistics::kZ95 * std::sqrt(0.25 / 6e6), 1e-6);
}

TEST(UnlikeShare, IsTheClopperPearsonBoundOnNoUnlikeRun) {
    // 1 - 0.025^(1/k): with one run as much as 97.5 % may differ; with 12, about 26.5 %.
    EXPECT_DOUBLE_EQ(statistics::unlike_share(1), 0.975);
    EXPECT_NEAR(statistics::unlike_share(12), 0.26469, 5e-5);
    // The bound is the p at which k alike runs have chance 0.025: (1 - p)^k = 0.025.
    EXPECT_NEAR(std::pow(1 - statistics::unlike_share(40), 40), 0.025, 1e-12);
    // Level 0.99 leaves (1 - 0.99) / 2 = 0.005 on this side.
    EXPECT_NEAR(std::pow(1 - statistics::unlike_share(40, 0.99), 40), 0.005, 1e-12);
}

}  // namespace
