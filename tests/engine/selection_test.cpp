/*
 * Checks how distances become selection weights and how a threshold picks a parent from them. A
 * test population is placed at chosen distances from a goal of 0, DISTANCE fills HOW_FAR, and
 * GENERATE_SELECTIONIST_DISTRIBUTION turns that into the shares in SEL_DIST. FIND_PARENT then
 * takes the first index at which the running sum of shares reaches the threshold. Results are
 * computed in WORKING but stored in the narrower REAL, so many expectations are exact bytes and
 * thresholds are tried one step to either side of a sum.
 */
#include "engine/selection.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "driver/experiment.hpp"
#include "support/notation.hpp"
#include "support/plain_reference.hpp"

namespace {

WORKING two_to(int n) { return std::ldexp(1.0L, n); }
// Rounds to the stored format by a round trip through REAL, as happens to a value kept in the
// state.
WORKING stored(WORKING x) { return REAL(x); }
WORKING at(const std::array<REAL, MAX_K + 1>& a, int i) { return a[static_cast<std::size_t>(i)]; }

// A generation whose members sit at the given distances from a goal of 0, weighed.
std::unique_ptr<EXPERIMENT_STATE> weighed(const std::vector<WORKING>& distances) {
    auto s = std::make_unique<EXPERIMENT_STATE>();
    // Needs at least one distance and no more than MAX_K + 1, as K is the last index and nothing
    // here checks the bounds.
    s->K = static_cast<std::int16_t>(distances.size() - 1);
    s->GOAL = 0.0L;
    for (std::size_t i = 0; i < distances.size(); ++i) {
        // With the goal at 0 a member's own value is its distance, after rounding to REAL.
        s->POP[i] = distances[i];
        s->HOW_FAR[i] = DISTANCE(*s, static_cast<int>(i));
    }
    GENERATE_SELECTIONIST_DISTRIBUTION(*s);
    return s;
}

struct WeightCase {
    const char* why;
    WORKING distance;
    WORKING weight;  // as stored
};
void PrintTo(const WeightCase& c, std::ostream* os) { *os << c.why; }
// Near the goal the weight is 1 / (1 + d): 1 gives 1/2 and 3 gives 1/4. Far away it moves in
// coarse steps: for 6e18 that formula would give about 3.07 units of 2^-64, but the weight is 4
// units; for 1e19 about 1.84 becomes 2; for 1.85e19 just under 1 becomes 0. Replacing the
// computation by an equivalent formula can change these values.
const WeightCase kWeightCases[] = {
    {"a distance of 1 weighs a half",                  1.0L,     0.5L},
    {"a distance of 3 weighs a quarter",               3.0L,     0.25L},
    {"a perfect hit weighs 1",                         0.0L,     1.0L},
    {"1e-30 rounds to 1",                              1e-30L,   1.0L},
    {"1e-20 rounds to 1",                              1e-20L,   1.0L},
    {"far away the weight is a multiple of 2^-64",     6e18L,    two_to(-62)},
    {"2^-63 is the smallest weight above 0",           1e19L,    two_to(-63)},
    {"from about 1.84e19 the weight is exactly 0",     1.85e19L, 0.0L},
    {"1e20 weighs exactly 0",                          1e20L,    0.0L},
};
class RawWeight : public testing::TestWithParam<WeightCase> {};
TEST_P(RawWeight, IsExact) { EXPECT_EQ(stored(raw_weight(stored(GetParam().distance))), GetParam().weight); }
INSTANTIATE_TEST_SUITE_P(Examples, RawWeight, testing::ValuesIn(kWeightCases));

// Far members weigh a multiple of 2^-64, not 1 / (1 + d): the 64-bit working precision shows.
TEST(RawWeight, Near1e16IsAMultipleOf2ToMinus64) {
    const WORKING w = stored(raw_weight(stored(1e16L)));
    // 2^64 / 1e16 is about 1844.67, so the weight is not even the nearest multiple, which would be
    // 1845.
    EXPECT_EQ(working_ldexp(w, 64), 1844.0L);
}

TEST(SelectionDistribution, OneMemberWeighs1AndIsAlwaysChosen) {
    // At 1e20 the raw weight is 0, so the share of 1 can't come from dividing by the total; it is
    // the uniform case with one member.
    for (WORKING d : {0.0L, 1e-30L, 5.0L, 1e20L}) {
        const auto s = weighed({d});
        EXPECT_EQ(at(s->SEL_DIST, 0), 1.0L) << d;
        for (WORKING p : {0.0L, 0.5L, 1.0L}) EXPECT_EQ(FIND_PARENT(*s, p), 0);
    }
}

TEST(SelectionDistribution, DistancesOneAndThreeSplitTwoToOne) {
    const auto s = weighed({1.0L, 3.0L});
    // Weights 0.5 and 0.25 add up to 0.75, giving shares of 2/3 and 1/3, each rounded to REAL
    // after the division.
    EXPECT_EQ(hex_bytes(s->SEL_DIST[0].bytes()), hex_bytes(REAL(0.5L / 0.75L).bytes()));
    EXPECT_EQ(hex_bytes(s->SEL_DIST[1].bytes()), hex_bytes(REAL(0.25L / 0.75L).bytes()));
    EXPECT_NEAR(static_cast<double>(at(s->SEL_DIST, 0)), 0.6667, 1e-4);
    const WORKING first = at(s->SEL_DIST, 0);
    EXPECT_EQ(FIND_PARENT(*s, 0.5L), 0);
    // A threshold equal to the running sum still belongs to this index; the next larger WORKING
    // value moves on to index 1.
    EXPECT_EQ(FIND_PARENT(*s, first), 0);
    EXPECT_EQ(FIND_PARENT(*s, working_nextafter(first, 1.0L)), 1);
    EXPECT_EQ(FIND_PARENT(*s, 1.0L), 1);
}

TEST(SelectionDistribution, ADistanceOf0WeighsLikeAPerfectHit) {
    const auto s = weighed({0.0L, 1.0L});
    EXPECT_EQ(hex_bytes(s->SEL_DIST[0].bytes()), hex_bytes(REAL(1.0L / 1.5L).bytes()));
    EXPECT_EQ(hex_bytes(s->SEL_DIST[1].bytes()), hex_bytes(REAL(0.5L / 1.5L).bytes()));
}

TEST(SelectionDistribution, AllZeroWeightsBecomeUniform) {
    for (int members : {1, 3, 7, 1000}) {
        std::vector<WORKING> far(static_cast<std::size_t>(members));
        // Distances of 1e20 and up all weigh 0, so the total is 0 and can't be divided by. Each
        // member gets 1 / members even though the distances differ.
        for (int i = 0; i < members; ++i) far[static_cast<std::size_t>(i)] = 1e20L * (i + 1);
        const auto s = weighed(far);
        for (int i = 0; i < members; ++i)
            ASSERT_EQ(hex_bytes(s->SEL_DIST[static_cast<std::size_t>(i)].bytes()),
                      hex_bytes(REAL(1.0L / members).bytes()))
                << members << " members";
    }
}

// Thresholds that probe a distribution: 0, 1, and around every running sum.
std::vector<WORKING> probes(const EXPERIMENT_STATE& s) {
    // 2^-31 is the step between real draws, so these are the two ends, the smallest draw above 0
    // and the largest below 1.
    std::vector<WORKING> p{0.0L, 1.0L, two_to(-31), 1.0L - two_to(-31)};
    REAL SO_FAR = 0.0L;
    for (int II = 0; II <= s.K; ++II) {
        // The sum is rounded to REAL after every addition. Summing in WORKING would put the probes
        // beside the real turning points.
        SO_FAR = static_cast<WORKING>(SO_FAR) + at(s.SEL_DIST, II);
        for (WORKING q : {working_nextafter(static_cast<WORKING>(SO_FAR), 0.0L), static_cast<WORKING>(SO_FAR),
                          working_nextafter(static_cast<WORKING>(SO_FAR), 2.0L)})
            if (q <= 1.0L) p.push_back(q);
    }
    return p;
}

struct NeverChosenCase {
    const char* why;
    std::vector<WORKING> distances;
    int never;
};
void PrintTo(const NeverChosenCase& c, std::ostream* os) { *os << c.why; }
// In the second case the middle share is about 1e-15, which is lost when added to a sum of about
// 0.5 in REAL. The sum stays where it was, so any threshold it reaches was already reached one
// index earlier.
const NeverChosenCase kNeverChosenCases[] = {
    {"a weight of 0 does not move the running sum",                 {1.0L, 1e20L, 1.0L}, 1},
    {"a weight below half a unit of the sum does not move it",      {1.0L, 1e15L, 1.0L}, 1},
    {"a zero weight at the end is never reached",                   {1.0L, 2.0L, 1e20L}, 2},
};
class NeverChosen : public testing::TestWithParam<NeverChosenCase> {};
TEST_P(NeverChosen, ForAnyThresholdAboveZero) {
    const auto s = weighed(GetParam().distances);
    for (WORKING p : probes(*s))
        if (p > 0.0L) {
            EXPECT_NE(FIND_PARENT(*s, p), GetParam().never) << std::hexfloat << p;
        }
}
INSTANTIATE_TEST_SUITE_P(Examples, NeverChosen, testing::ValuesIn(kNeverChosenCases));

TEST(FindParent, AThresholdOf0ChoosesIndex0WhateverItsWeight) {
    const auto s = weighed({1e20L, 1.0L});
    // Makes sure that index 0 really weighs nothing; the running sum of 0 already reaches a
    // threshold of 0.
    ASSERT_EQ(at(s->SEL_DIST, 0), 0.0L);
    EXPECT_EQ(FIND_PARENT(*s, 0.0L), 0);
}

TEST(FindParent, PastTheEndChoosesTheHighestIndexWithAPositiveWeight) {
    // Two shares whose rounded sum stays below 1, followed by a weight of 0. A threshold of 1.0 is
    // then never reached, and the choice must fall back to index 1, not to the last index.
    const auto s = weighed({173780.08287501335144L, 37153.522909700870514L, 1e20L});
    REAL SO_FAR = 0.0L;
    for (int II = 0; II <= s->K; ++II) SO_FAR = static_cast<WORKING>(SO_FAR) + at(s->SEL_DIST, II);
    ASSERT_LT(static_cast<WORKING>(SO_FAR), 1.0L) << "the normalised total rounds short of 1";
    EXPECT_EQ(FIND_PARENT(*s, 1.0L), 1);
}

// Distances mixing perfect hits, tiny ones, ordinary ones, far ones that weigh 0 and
// repeats of the previous one (ties).
std::vector<WORKING> random_distances(std::mt19937_64& rng, int members) {
    std::vector<WORKING> d;
    for (int i = 0; i < members; ++i) {
        // Half of the draws fall to the default, 10^-10 up to 10^19.99. Case 2 starts at 10^19,
        // which still weighs a little; from 10^19.3 on the weight is 0. A repeat with nothing
        // before it becomes 1.
        switch (rng() % 6) {
            case 0: d.push_back(0.0L); break;
            case 1: d.push_back(!d.empty() ? d.back() : 1.0L); break;
            case 2: d.push_back(std::pow(10.0L, 19.0L + static_cast<long double>(rng() % 100) / 10.0L)); break;
            default: d.push_back(std::pow(10.0L, static_cast<long double>(rng() % 3000) / 100.0L - 10.0L)); break;
        }
    }
    return d;
}

TEST(FindParent, AgreesWithTheWalkOnRandomDistributions) {
    std::mt19937_64 rng(8);
    int short_of_one = 0;
    for (int n = 0; n < 600; ++n) {
        // Mostly 1 to 40 members; the last ten rounds use 1000, where many more roundings add up
        // in the running sum.
        const int members = n < 590 ? 1 + static_cast<int>(rng() % 40) : 1000;
        const auto s = weighed(random_distances(rng, members));
        for (WORKING p : probes(*s)) ASSERT_EQ(FIND_PARENT(*s, p), plain::walk(*s, p)) << std::hexfloat << p;
        // Counts the distributions where a threshold of 1.0 ends before the last index or the last
        // weight is 0. The check below fails if the random cases never got there.
        if (plain::walk(*s, 1.0L) != s->K || at(s->SEL_DIST, s->K) == 0.0L) ++short_of_one;
    }
    EXPECT_GT(short_of_one, 0) << "some distributions must end short of 1 or with a zero weight";
}

}  // namespace
