#include "statistics/proportion.hpp"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

namespace {

// R's prop.test(k, n, correct = FALSE)$conf.int: the Wilson score interval.
struct WilsonCase {
    std::uint64_t k, n;
    double low, high;
};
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

TEST(WilsonInterval, EndsExactlyAtZeroAndOne) {
    EXPECT_EQ(statistics::wilson_interval(0, 7).low, 0.0);
    EXPECT_EQ(statistics::wilson_interval(7, 7).high, 1.0);
    EXPECT_GT(statistics::wilson_interval(1, 7).low, 0.0);
    EXPECT_LT(statistics::wilson_interval(6, 7).high, 1.0);
}

TEST(UnlikeShare, IsTheClopperPearsonBoundOnNoUnlikeRun) {
    // 1 - 0.025^(1/k): with one run as much as 97.5 % may differ; with 12, about 26.5 %.
    EXPECT_DOUBLE_EQ(statistics::unlike_share(1), 0.975);
    EXPECT_NEAR(statistics::unlike_share(12), 0.26469, 5e-5);
    // The bound is the p at which k alike runs have chance 0.025: (1 - p)^k = 0.025.
    EXPECT_NEAR(std::pow(1 - statistics::unlike_share(40), 40), 0.025, 1e-12);
}

}  // namespace
