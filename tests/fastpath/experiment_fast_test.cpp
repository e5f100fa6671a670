// Evaluation, the end test and whole generations against the plain steps, and the
// random source against its formula.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "driver/experiment.hpp"
#include "engine/breeding.hpp"
#include "engine/selection.hpp"
#include "numeric/random.hpp"
#include "support/plain_reference.hpp"

namespace {

// Members of every kind, including patterns with exponent byte 0 and other bytes set.
std::unique_ptr<EXPERIMENT_STATE> random_members(std::mt19937_64& rng, WORKING goal) {
    auto s = std::make_unique<EXPERIMENT_STATE>();
    // The highest index, so there are 1000 members.
    s->K = 999;
    s->GOAL = plain::store(goal);
    for (int II = 0; II <= s->K; ++II) {
        s->POP[II] = plain::random_pattern(rng);
        // Byte 0 is the exponent. Every tenth member, 100 in all, reads 0 while its other five
        // bytes stay random.
        if (II % 10 == 0) s->POP[II].bytes()[0] = 0;
        // A distance beyond the format stops the run: such members stay out.
        if (working_fabs(plain::value_of(s->GOAL) - plain::value_of(s->POP[II])) >= 0x1p126L) s->POP[II] = s->GOAL;
    }
    return s;
}

TEST(Evaluation, DistancesAndTheSmallestMatchThePlainSteps) {
    std::mt19937_64 rng(31);
    // Goals from close to the smallest stored number up to close to the largest. With 1.5e38 a
    // member near 0 would be more than 2^126, about 8.5e37, away, so it was replaced by the goal
    // and lies at distance 0.
    for (WORKING goal : {-3.14L, 0.0L, 1e-38L, 1.5e38L, 7.25L}) {
        const auto s = random_members(rng, goal);
        auto reference = std::make_unique<EXPERIMENT_STATE>(*s);
        EVALUATE_POPULATION(*s);
        plain::evaluate(*reference);
        for (int II = 0; II <= s->K; ++II) {
            ASSERT_EQ(s->HOW_FAR[II].bytes(), reference->HOW_FAR[II].bytes()) << II;
            // The distance of a single member must agree with the pass over the whole population.
            ASSERT_EQ(DISTANCE(*s, II).bytes(), reference->HOW_FAR[II].bytes()) << II;
        }
        // The search starts from MACH_INF and takes strictly smaller distances only, so a tie
        // keeps the earlier one.
        BYTE_MAP_ smallest = REAL_TO_BYTES(MACH_INF);
        for (int II = 0; II <= s->K; ++II)
            if (BYTES_TO_REAL(reference->HOW_FAR[II].bytes()) < BYTES_TO_REAL(smallest)) smallest = reference->HOW_FAR[II].bytes();
        EXPECT_EQ(MIN_DISTANCE(*s).bytes(), smallest);
    }
}

TEST(Evaluation, NothingBelowTheStartOfTheSearchGivesItBack) {
    // Three distances of 1e38, none of them below MACH_INF, so the start value itself comes back.
    // HOW_FAR is filled by hand; no evaluation is needed.
    const auto s = std::make_unique<EXPERIMENT_STATE>();
    s->K = 2;
    for (int II = 0; II <= s->K; ++II) s->HOW_FAR[II] = plain::store(1e38L);
    EXPECT_EQ(MIN_DISTANCE(*s).bytes(), REAL_TO_BYTES(MACH_INF));
}

// Generations of the loop, fast and plain from the same seed, stay identical.
TEST(Generations, StayIdenticalToThePlainSteps) {
    struct run_case {
        int members;
        // The case rows list mutation, crossover, transcription, in that order.
        WORKING goal, M, C, T;
    };
    const run_case cases[] = {{1000, -3.14L, 0.9L, 0.5L, 0.95L}, {100, 3.14159L, 0.9L, 0.5L, 0.95L},
                              {1, -3.14L, 0.9L, 0.5L, 0.95L},    {7, 1e-30L, 0.5L, 0.5L, 0.5L},
                              {300, 1e30L, 0.7L, 0.9L, 0.6L},     {50, 1e25L, 0.9L, 0.5L, 0.95L}};
    for (const run_case& c : cases) {
        auto s = std::make_unique<EXPERIMENT_STATE>();
        s->K = static_cast<std::int16_t>(c.members - 1);
        s->GOAL = c.goal;
        s->MUTATION_THRESHOLD = c.M;
        s->CROSS2INVERS = c.C;
        s->TRANSCRIBE = c.T;
        RANDSEED = 0x0A0B0C0Du;
        // Draws from RANDSEED, so it runs once, before the copy. Both sides then start with the
        // same members and the same seed.
        GENERATE_STARTING_POPULATION(*s);
        auto reference = std::make_unique<EXPERIMENT_STATE>(*s);
        std::uint32_t fast_seed = RANDSEED, slow_seed = RANDSEED;
        // From 300 members on, 12 generations, otherwise 150. A thousand members then breed 12000
        // children, and 50 breed 7500.
        const int generations = c.members >= 300 ? 12 : 150;
        for (int g = 0; g < generations; ++g) {
            // There is one global seed for two separate streams, so each side loads its own before
            // its steps and saves it after them. Within a side the order is fixed: distances feed
            // the shares, and the shares choose the parents.
            RANDSEED = fast_seed;
            EVALUATE_POPULATION(*s);
            GENERATE_SELECTIONIST_DISTRIBUTION(*s);
            GENERATE_NEW_POPULATION(*s);
            fast_seed = RANDSEED;
            RANDSEED = slow_seed;
            plain::evaluate(*reference);
            plain::distribution(*reference);
            plain::new_population(*reference);
            slow_seed = RANDSEED;
            // Checked before the members: a difference here means that one side drew more or fewer
            // numbers, which would also spoil every later generation.
            ASSERT_EQ(fast_seed, slow_seed) << c.members << " members, generation " << g;
            for (int II = 0; II <= s->K; ++II)
                ASSERT_EQ(s->POP[II].bytes(), reference->POP[II].bytes()) << c.members << " members, generation " << g;
        }
    }
}

TEST(RandomSource, DrawsFollowTheFormula) {
    std::uint32_t seed = 0xDEADBEEFu;
    RANDSEED = seed;
    for (int i = 0; i < 100000; ++i) {
        // Unsigned arithmetic wraps at 2^32, which is part of the formula.
        seed = seed * 134775813u + 1u;
        if (i % 2 == 0) {
            const auto n = static_cast<std::uint16_t>(i % 1001);
            // The high 16 bits are reduced by the bound: a high half of 1000 with bound 48 gives
            // 40. A bound of 0 gives 0 without dividing, and still moves the seed on, as the last
            // check of the loop requires.
            ASSERT_EQ(RANDOM_INT(n), n == 0 ? 0 : static_cast<std::uint16_t>(seed >> 16) % n);
        } else {
            const auto v = static_cast<std::int32_t>(seed);
            // Converted to WORKING before the sign is dropped, because 2^31 doesn't fit in 32
            // signed bits. That seed gives exactly 1.0, so the range of a real draw includes both
            // 0 and 1.
            ASSERT_EQ(RANDOM_REAL(), working_ldexp(working_fabs(static_cast<WORKING>(v)), -31));
        }
        ASSERT_EQ(RANDSEED, seed);
    }
}

}  // namespace
