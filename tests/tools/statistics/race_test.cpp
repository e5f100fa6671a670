#include "statistics/race.hpp"

#include <cmath>
#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace {

statistics::run_counts counts_of(const std::vector<double>& successes, const std::vector<double>& misses) {
    std::map<double, std::uint64_t> s, m;
    for (double x : successes) ++s[x];
    for (double x : misses) ++m[x];
    return {{s.begin(), s.end()}, {m.begin(), m.end()}};
}

std::vector<double> spread(int count, int from, int step, int modulo) {
    std::vector<double> v;
    for (int i = 0; i < count; ++i) v.push_back(from + (i * step) % modulo);
    return v;
}

// Each round's share, worked out by hand: 0.05 / (r (r + 1)).
TEST(RaceAlpha, SpendsTheChanceOfErrorOverTheRounds) {
    EXPECT_DOUBLE_EQ(statistics::race_alpha(1), 0.025);
    EXPECT_DOUBLE_EQ(statistics::race_alpha(2), 0.05 / 6);
    EXPECT_DOUBLE_EQ(statistics::race_alpha(10), 0.05 / 110);
    EXPECT_DOUBLE_EQ(statistics::race_alpha(3, 0.1), 0.1 / 12);
    // However many rounds a race runs, it spends less than the whole chance: the sum of
    // the first R shares is 0.05 (1 - 1 / (R + 1)).
    double spent = 0;
    for (std::size_t r = 1; r <= 1000000; ++r) spent += statistics::race_alpha(r);
    EXPECT_LT(spent, 0.05);
    EXPECT_NEAR(spent, 0.05 * (1 - 1.0 / 1000001), 1e-12);
}

// A round is the verdict at its share: the same rows, the same level, the worse ones out.
TEST(JudgeRound, DropsWhatTheVerdictAtTheRoundsShareCallsWorse) {
    const statistics::run_counts best = counts_of(spread(400, 10, 7, 31), {});
    const statistics::run_counts near = counts_of(spread(400, 11, 7, 31), {});
    const statistics::run_counts far = counts_of(spread(400, 20, 7, 31), std::vector<double>(40, 256));
    const std::vector<statistics::contender> settings = {{&far, 1, 256}, {&best, 1, 256}, {&near, 1, 256}};
    for (const std::size_t round : {1u, 4u, 30u}) {
        const statistics::round_verdict v = statistics::judge_round(settings, round);
        const statistics::task_verdict expected = statistics::judge_task(settings, statistics::race_alpha(round));
        EXPECT_DOUBLE_EQ(v.verdict.level, statistics::verdict_level(3, statistics::race_alpha(round))) << round;
        ASSERT_EQ(v.verdict.rows.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(v.verdict.rows[i].index, expected.rows[i].index) << round;
            EXPECT_EQ(v.verdict.rows[i].ratio.bounds.low, expected.rows[i].ratio.bounds.low) << round;
            EXPECT_EQ(v.out[expected.rows[i].index], expected.rows[i].worse) << round;
        }
        EXPECT_TRUE(v.out[0]) << "the far one is out at round " << round;
        EXPECT_FALSE(v.out[1]) << "the best never is";
        EXPECT_FALSE(v.within) << "no --within";
    }
    // A later round asks for more: the near one's interval widens as the share falls.
    EXPECT_LT(statistics::judge_round(settings, 30).verdict.rows[1].ratio.bounds.low,
              statistics::judge_round(settings, 1).verdict.rows[1].ratio.bounds.low);
}

// The race ends within a ratio when the upper end of every ratio that stays lies below it.
TEST(JudgeRound, EndsWithinARatioOnlyWhenEveryUpperEndLiesBelowIt) {
    const statistics::run_counts a = counts_of(spread(3000, 10, 7, 31), {});
    const statistics::run_counts b = counts_of(spread(3000, 10, 7, 32), {});
    const std::vector<statistics::contender> settings = {{&a, 1, 256}, {&b, 1, 256}};
    const statistics::round_verdict wide = statistics::judge_round(settings, 2, 1.5);
    ASSERT_EQ(wide.verdict.rows.size(), 2u);
    const double high = wide.verdict.rows[1].ratio.bounds.high;
    ASSERT_GT(high, 1.0);
    ASSERT_LT(high, 1.5);
    EXPECT_TRUE(wide.within);
    EXPECT_FALSE(statistics::judge_round(settings, 2, high).within) << "below, not at";
    EXPECT_TRUE(statistics::judge_round(settings, 2, std::nextafter(high, 2.0)).within);
    // One setting that stays is the race's end anyway, not a set within a ratio; and
    // without a best (no success anywhere) no ratio is known.
    const statistics::run_counts far = counts_of(spread(3000, 100, 7, 31), {});
    const statistics::round_verdict alone = statistics::judge_round({{&a, 1, 256}, {&far, 1, 256}}, 1, 100.0);
    EXPECT_TRUE(alone.out[1]);
    EXPECT_FALSE(alone.within);
    const statistics::run_counts never = counts_of({}, std::vector<double>(50, 256));
    EXPECT_FALSE(statistics::judge_round({{&never, 1, 256}, {&never, 1, 256}}, 1, 100.0).within);
}

}  // namespace
