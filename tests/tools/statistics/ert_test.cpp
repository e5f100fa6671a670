#include "statistics/ert.hpp"
#include "statistics/ratio.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

#include <gtest/gtest.h>

namespace {

const double kInf = std::numeric_limits<double>::infinity();

// Figures of an independent implementation (independent_figures.py beside this file:
// scipy's quantiles, the same construction).
TEST(ErtInterval, MatchesAnIndependentImplementationAndIsNeverEmptyOrOfZeroWidth) {
    struct row {
        const char* what;
        statistics::figure_counts successes, misses;
        double level, low, high;
    };
    auto spread = [](int count, int from, int step, int modulo) {
        std::map<double, std::uint64_t> runs;
        for (int i = 0; i < count; ++i) ++runs[from + (i * step) % modulo];
        return statistics::figure_counts(runs.begin(), runs.end());
    };
    const row rows[] = {
        {"three successes and a miss: the rate's lower end is the exact bound", {{10, 1}, {20, 1}, {30, 1}},
         {{256, 1}}, 0.95, 29.799079538199862, 794.19558669691128},
        {"no success: a finite lower bound", {}, {{256, 4}}, 0.95, 267.56539814605389, kInf},
        {"twelve tied runs: Wilson's lower end, above the exact one", {{44, 12}}, {}, 0.95, 32.620115815926795,
         143.31671913071534},
        {"one run", {{44, 1}}, {}, 0.95, 2.0750000000000028, 4912.3899689733107},
        {"two successes of five", {{40, 1}, {60, 1}}, {{256, 3}}, 0.95, 122.89746403266929, 3145.9929567690183},
        {"three successes and a miss at 99 %", {{10, 1}, {20, 1}, {30, 1}}, {{256, 1}}, 0.99, 25.63738565637486,
         1582.42190991394},
        {"forty successes of fifty at 1 - 0.05 / 7", spread(40, 10, 7, 31), {{256, 10}}, 1 - 0.05 / 7,
         50.153485258969674, 185.26059248372297},
        // The ert per target of the anytime views: a run that reached the goal above a
        // target stopped short of it, a miss at the cost it ran.
        {"misses of different costs", {{12, 1}, {30, 1}, {55, 1}}, {{40, 1}, {90, 1}, {256, 2}}, 0.95,
         82.931874629258516, 1120.0218130072328},
        {"no success, misses of different costs", {}, {{40, 1}, {90, 1}, {256, 1}}, 0.95, 101.48265984802418, kInf},
    };
    for (const row& r : rows) {
        const statistics::interval i = statistics::ert_interval({r.successes, r.misses}, 256.0, r.level);
        EXPECT_NEAR(i.low, r.low, 1e-9 * r.low) << r.what;
        if (std::isinf(r.high)) EXPECT_TRUE(std::isinf(i.high)) << r.what;
        else EXPECT_NEAR(i.high, r.high, 1e-9 * r.high) << r.what;
        // The same runs one at a time, misses and successes mixed, in constant memory.
        statistics::ert_tally tally;
        std::vector<std::pair<double, bool>> runs;
        for (const auto& [figure, count] : r.successes)
            for (std::uint64_t c = 0; c < count; ++c) runs.emplace_back(figure, true);
        for (const auto& [figure, count] : r.misses)
            for (std::uint64_t c = 0; c < count; ++c) runs.emplace_back(figure, false);
        std::reverse(runs.begin(), runs.end());
        std::stable_partition(runs.begin(), runs.end(), [n = 0](const auto&) mutable { return ++n % 2 == 0; });
        for (const auto& [figure, success] : runs) success ? tally.add_success(figure) : tally.add_miss(figure);
        const statistics::interval t = statistics::ert_interval(tally, 256.0, r.level);
        EXPECT_NEAR(t.low, r.low, 1e-12 * r.low) << r.what << ", run by run";
        if (std::isinf(r.high)) EXPECT_TRUE(std::isinf(t.high)) << r.what << ", run by run";
        else EXPECT_NEAR(t.high, r.high, 1e-12 * r.high) << r.what << ", run by run";
    }
    // Millions of runs: as quick as a few, and close around the ert.
    const statistics::interval large =
        statistics::ert_interval({{{10, 1'500'000}, {11, 1'500'000}}, {{100, 500'000}}}, 100);
    const double ert = (10.0 * 1'500'000 + 11.0 * 1'500'000 + 100.0 * 500'000) / 3'000'000;
    EXPECT_LT(large.low, ert);
    EXPECT_GT(large.high, ert);
    EXPECT_NEAR(large.low, ert, 0.05);
    EXPECT_NEAR(large.high, ert, 0.05);
}

TEST(ErtInterval, HasNoBoundsWithoutRuns) {
    const statistics::interval none = statistics::ert_interval(statistics::run_counts{}, 256.0);
    EXPECT_TRUE(std::isnan(none.low));
    EXPECT_TRUE(std::isnan(none.high));
}

// The ratio's bounds from skewed intervals, so that taking a side of the wrong interval
// moves them (figures of Python's math on the same formula: ln r = ln a - ln b, the
// distances of a's lower and b's upper bound in quadrature below, a's upper and b's lower
// above).
TEST(ErtRatio, TakesTheLowerBoundFromTheOthersLowAndTheBestsHighSide) {
    struct row {
        const char* what;
        statistics::ert_estimate other, best;
        double ratio, low, high;
    };
    const row rows[] = {
        {"both skewed upwards", {200, {100, 500}}, {100, {80, 150}}, 2.0, 0.8959403503642358, 5.1357072486821007},
        {"a tight other against a wide best", {3000, {2900, 4000}}, {1000, {400, 1100}}, 3.0, 2.7113652457742989,
         7.8381486719527755},
    };
    for (const row& r : rows) {
        const statistics::ratio_estimate e = statistics::ert_ratio(r.other, r.best);
        EXPECT_NEAR(e.ratio, r.ratio, 1e-12 * r.ratio) << r.what;
        EXPECT_NEAR(e.bounds.low, r.low, 1e-12 * r.low) << r.what;
        EXPECT_NEAR(e.bounds.high, r.high, 1e-12 * r.high) << r.what;
    }
}

TEST(ErtRatio, OfANeverReachingSettingIsInfiniteWithAFiniteLowerBound) {
    const statistics::ratio_estimate e = statistics::ert_ratio({kInf, {2900, kInf}}, {1000, {400, 1100}});
    EXPECT_EQ(e.ratio, kInf);
    EXPECT_DOUBLE_EQ(e.bounds.low, 2900.0 / 1100.0);
    EXPECT_EQ(e.bounds.high, kInf);
    // Without a best to compare with, nothing is known.
    const statistics::ratio_estimate none = statistics::ert_ratio({200, {100, 500}}, {kInf, {400, kInf}});
    EXPECT_TRUE(std::isnan(none.ratio));
    EXPECT_TRUE(std::isnan(none.bounds.low));
}

}  // namespace
