/*
 * Checks which random numbers breeding draws, in what order, and which bytes come out. A
 * population is built and weighed from a fixed seed, then GENERATE_OFFSPRING or
 * GENERATE_NEW_POPULATION runs from a chosen RANDSEED. The result is held against the plain
 * reference started from the same RANDSEED, against a log of draws, or against known bytes.
 * RANDSEED and the log are globals, so a test must rewind the seed before each side of a
 * comparison and install the observer only once the draws it doesn't want logged are done.
 */
#include "engine/breeding.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "driver/experiment.hpp"
#include "engine/selection.hpp"
#include "numeric/random.hpp"
#include "support/notation.hpp"
#include "support/plain_reference.hpp"
#include "support/seed.hpp"

namespace {

// Brace lists fill these in the order mutation, transcription, crossover. Mutation and
// transcription happen when a draw exceeds their threshold; for CROSS2INVERS a draw that does not
// exceed it gives crossover.
struct thresholds {
    WORKING MUTATION_THRESHOLD, TRANSCRIBE, CROSS2INVERS;
};
// A draw is never above 1.0 and always above -1.0.
const WORKING kNever = 1.0L, kAlways = -1.0L;

// A weighed generation of random stored members around a goal of 3.
std::unique_ptr<EXPERIMENT_STATE> generation(int members, thresholds t, std::uint64_t seed) {
    auto s = std::make_unique<EXPERIMENT_STATE>();
    // K is the highest index, not the count: 5 members give K = 4.
    s->K = static_cast<std::int16_t>(members - 1);
    s->GOAL = 3.0L;
    s->MUTATION_THRESHOLD = t.MUTATION_THRESHOLD;
    s->TRANSCRIBE = t.TRANSCRIBE;
    s->CROSS2INVERS = t.CROSS2INVERS;
    std::mt19937_64 rng(seed);
    for (int i = 0; i <= s->K; ++i) {
        // Multiples of 1/64 from -7.8125 to 7.796875, which the stored format holds exactly. The
        // cast comes before the subtraction, as an unsigned remainder minus 500 would wrap.
        s->POP[static_cast<std::size_t>(i)] = working_ldexp(static_cast<WORKING>(rng() % 1000) - 500.0L, -6);
        s->HOW_FAR[static_cast<std::size_t>(i)] = DISTANCE(*s, i);
    }
    // Needs the distance of every member, so it can run only after the loop.
    GENERATE_SELECTIONIST_DISTRIBUTION(*s);
    return s;
}

// One entry per draw, parted by blanks: "R" for a real, "I48" for an integer drawn with bound 48.
std::string draws;
void record_draw(draw_kind kind, std::uint16_t bound) {
    if (!draws.empty()) draws += ' ';
    draws += kind == draw_kind::real ? "R" : "I" + std::to_string(bound);
}

class Breeding : public testing::Test {
protected:
    void SetUp() override { draws.clear(); }
    // Runs even when an ASSERT leaves a test early, so the observer can't log the draws of the
    // next test.
    void TearDown() override { set_draw_observer(nullptr); }
    static void observe() { set_draw_observer(record_draw); }
};

struct DrawOrderCase {
    const char* why;
    thresholds t;
    const char* draws;
};
void PrintTo(const DrawOrderCase& c, std::ostream* os) { *os << c.why; }
// With nothing firing, four reals decide the two mutations, the transcription and the crossover,
// and two I48 place the crossover. A mutation that fires adds an I48 right after its real.
// Transcription adds I5 I2 I48 I24 I48 R, where I5 picks the donor among the 5 members. Crossover
// and its alternative both take two I48, so the 0.5 in the third case leaves the order the same
// whichever is chosen.
const DrawOrderCase kDrawOrderCases[] = {
    {"nothing fires",        {kNever, kNever, kNever},   "R R R R I48 I48"},
    {"both mutations fire",  {kAlways, kNever, kNever},  "R I48 R I48 R R I48 I48"},
    {"transcription fires",  {kNever, kAlways, 0.5L},    "R R R I5 I2 I48 I24 I48 R R I48 I48"},
    {"everything fires",     {kAlways, kAlways, kAlways}, "R I48 R I48 R I5 I2 I48 I24 I48 R R I48 I48"},
};
class OffspringDraws : public Breeding, public testing::WithParamInterface<DrawOrderCase> {};
TEST_P(OffspringDraws, ComeInTheListedOrder) {
    const auto s = generation(5, GetParam().t, 1);
    RANDSEED = 2026;
    observe();
    GENERATE_OFFSPRING(*s, s->POP[0], s->POP[1]);
    EXPECT_EQ(draws, GetParam().draws);
}
INSTANTIATE_TEST_SUITE_P(Examples, OffspringDraws, testing::ValuesIn(kDrawOrderCases));

TEST_F(Breeding, EachSlotDrawsTwoParentsThenItsChild) {
    const auto s = generation(3, {kNever, kNever, kNever}, 2);
    RANDSEED = 7;
    observe();
    GENERATE_NEW_POPULATION(*s);
    // Three slots of eight draws: two reals for the parents, then the child's six. Drawing all
    // parents first would put six reals in front.
    EXPECT_EQ(draws, "R R R R R R I48 I48 R R R R R R I48 I48 R R R R R R I48 I48");
}

TEST_F(Breeding, OffspringAgreesWithTheStepsForEverySetting) {
    const WORKING levels[] = {kAlways, 0.5L, kNever};
    int seed = 0;
    for (WORKING m : levels)
        for (WORKING t : levels)
            for (WORKING c : levels) {
                const auto s = generation(4, {m, t, c}, static_cast<std::uint64_t>(++seed));
                RANDSEED = static_cast<std::uint32_t>(seed);
                for (int n = 0; n < 300; ++n) {
                    // n % 4 and n / 4 % 4 run through all 16 pairs of the 4 members, a member with
                    // itself included, at least 18 times in 300 rounds.
                    const REAL& PAR1 = s->POP[static_cast<std::size_t>(n % 4)];
                    const REAL& PAR2 = s->POP[static_cast<std::size_t>(n / 4 % 4)];
                    const std::uint32_t before = RANDSEED;
                    const REAL expected = plain::offspring(*s, PAR1, PAR2);
                    const std::uint32_t after = RANDSEED;
                    // Rewinds so that both sides use the same draws. The next round then goes on
                    // from where this one ended.
                    RANDSEED = before;
                    ASSERT_EQ(hex_bytes(GENERATE_OFFSPRING(*s, PAR1, PAR2).bytes()), hex_bytes(expected.bytes()))
                        << "M " << m << " T " << t << " C " << c << " seed " << before;
                    // Equal bytes could hide a draw too many or too few; the seed left behind
                    // shows it.
                    ASSERT_EQ(RANDSEED, after);
                }
            }
}

// A draw of exactly 1.0 does not exceed a threshold of 1.0: no mutation, no
// transcription, and crossover.
TEST_F(Breeding, ADrawOfExactly1NeverExceedsAThresholdOf1) {
    const auto s = generation(3, {kNever, kNever, kNever}, 6);
    for (int draw = 1; draw <= 4; ++draw) {
        // A real draw is the seed, read as a signed 32-bit number, without its sign and divided by
        // 2^31, so 1.0 comes from 0x80000000 alone. Stepping back draw times makes the first,
        // second, third or fourth real hit it.
        const std::uint32_t seed = seed_before(kSeedForOne, draw);
        RANDSEED = seed;
        const REAL expected = plain::offspring(*s, s->POP[0], s->POP[1]);
        RANDSEED = seed;
        draws.clear();
        observe();
        const REAL child = GENERATE_OFFSPRING(*s, s->POP[0], s->POP[1]);
        set_draw_observer(nullptr);
        // A mutation or transcription firing on 1.0 would add integer draws here. The fourth real
        // leaves the same log either way, so there the byte comparison decides.
        EXPECT_EQ(draws, "R R R R I48 I48") << "real draw " << draw << " is 1.0";
        EXPECT_EQ(hex_bytes(child.bytes()), hex_bytes(expected.bytes())) << "real draw " << draw << " is 1.0";
    }
}

// The seed from which an offspring's last draw, the crossover's LENGTH, is 47.
std::uint32_t seed_for_full_crossover() {
    // Repeats the draws of an offspring with nothing firing: four reals, the start, then the
    // length. It leaves RANDSEED moved on, so the caller has to set the returned seed.
    for (std::uint32_t seed = 0;; ++seed) {
        RANDSEED = seed;
        for (int i = 0; i < 4; ++i) RANDOM_REAL();
        RANDOM_INT(48);
        if (RANDOM_INT(48) == 47) return seed;
    }
}

TEST_F(Breeding, AFullCrossoverGivesTheSecondParent) {
    const auto s = generation(2, {kNever, kNever, kNever}, 3);
    const REAL PAR1 = real_from_hex("81 00 00 00 00 80"), PAR2 = real_from_hex("00 12 34 56 78 9A");
    RANDSEED = seed_for_full_crossover();
    // LENGTH 47 covers all 48 alleles whatever the start, so nothing of PAR1 may remain.
    EXPECT_EQ(hex_bytes(GENERATE_OFFSPRING(*s, PAR1, PAR2).bytes()), "00 12 34 56 78 9A");
}

TEST_F(Breeding, OneMemberIsBothParentsAndTheDonor) {
    auto s = generation(1, {kNever, kAlways, 0.5L}, 4);
    s->POP[1] = real_from_hex("81 00 00 00 00 00");  // beyond K: never a donor
    // A copy, because breeding overwrites slot 0.
    const REAL member = s->POP[0];
    RANDSEED = 11;
    RANDOM_REAL();  // the parents' draws
    RANDOM_REAL();
    const REAL expected_in_slot = plain::offspring(*s, member, member);
    RANDSEED = 11;
    observe();
    GENERATE_NEW_POPULATION(*s);
    // The donor's bound is the number of members, here I1, though slot 1 holds a pattern as well.
    EXPECT_EQ(draws, "R R R R R I1 I2 I48 I24 I48 R R I48 I48");
    EXPECT_EQ(hex_bytes(s->POP[0].bytes()), hex_bytes(expected_in_slot.bytes()));
}

// Members are six-byte patterns: one whose exponent byte is 0 reads 0 but still hands
// down its other bits.
TEST_F(Breeding, APatternThatReadsZeroHandsDownItsBits) {
    auto s = generation(1, {kNever, kNever, kNever}, 5);
    s->POP[0] = real_from_hex("00 12 34 56 78 9A");
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        RANDSEED = seed;
        GENERATE_NEW_POPULATION(*s);
        // Both parents are the same pattern, so crossover can't change it. Comparing values would
        // miss a lost bit, since the pattern reads 0 with or without its other bytes.
        EXPECT_EQ(hex_bytes(s->POP[0].bytes()), "00 12 34 56 78 9A");
    }
}

// Parents and donors come from the old generation; the new one replaces it whole.
TEST_F(Breeding, NewPopulationIsBredFromTheOldOne) {
    for (int members : {1, 2, 10, 1000}) {
        auto s = generation(members, {0.5L, 0.5L, 0.5L}, static_cast<std::uint64_t>(members));
        // Copied before either side breeds, so both start from the same old generation.
        auto expected = std::make_unique<EXPERIMENT_STATE>(*s);
        RANDSEED = 5;
        plain::new_population(*expected);
        const std::uint32_t after = RANDSEED;
        RANDSEED = 5;
        GENERATE_NEW_POPULATION(*s);
        for (std::size_t i = 0; i <= static_cast<std::size_t>(s->K); ++i)
            ASSERT_EQ(hex_bytes(s->POP[i].bytes()), hex_bytes(expected->POP[i].bytes()))
                << members << " members, slot " << i;
        EXPECT_EQ(RANDSEED, after);
    }
}

}  // namespace
