/*
 * Checks how a stored real is laid out as 48 alleles and what the genetic operators do to them.
 * Small tables give literal results for chosen cases, and wider loops compare the operators with
 * plain array versions for all 48 starts and 48 lengths. Values go through coded into a chromosome
 * and through decoded back to bytes, while to_alleles turns a chromosome into the array form the
 * reference works on. Transcription also draws random numbers, so its tests set the global
 * RANDSEED first.
 */
#include "engine/chromosome.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "driver/experiment.hpp"
#include "numeric/random.hpp"
#include "support/notation.hpp"
#include "support/plain_reference.hpp"
#include "support/seed.hpp"

namespace {

// The chromosome as the plain array of 48 alleles that the operators are written for.
using plain::alleles;

// Gives both sides of a comparison the same type, so a mismatch is reported allele by allele.
alleles to_alleles(const CHROMOSOME_& c) {
    alleles a{};
    for (int i = 0; i < 48; ++i) a[i] = c[i];
    return a;
}

CHROMOSOME_ random_chromosome(std::mt19937_64& rng) { return CHROMOSOME_(rng()); }

// Turns the out-parameter call into a return value, so that coding and decoding can be nested in
// one expression. A WORKING argument is first rounded to REAL.
CHROMOSOME_ coded(const REAL& r) {
    CHROMOSOME_ c;
    PHENOTYPE_TO_GENOTYPE(r, c);
    return c;
}

REAL decoded(const CHROMOSOME_& c) {
    REAL r;
    GENOTYPE_TO_PHENOTYPE(r, c);
    return r;
}

struct CodingCase {
    const char* bytes;
    const char* alleles;
};
void PrintTo(const CodingCase& c, std::ostream* os) { *os << c.bytes; }
// Byte 0 is the exponent, with 81 hex standing for 2^0. 10.0 is 1.25 * 2^3, so its byte 0 is three
// higher, 84, and the 0.25 is the bit 20 hex in byte 5.
const CodingCase kCodingCases[] = {
    {"81 00 00 00 00 00", "10000001 00000000 00000000 00000000 00000000 00000000"},  // 1.0
    {"81 00 00 00 00 80", "10000001 00000000 00000000 00000000 00000000 10000000"},  // -1.0: allele 40 is the sign
    {"84 00 00 00 00 20", "10000100 00000000 00000000 00000000 00000000 00100000"},  // 10.0
    {"00 12 34 56 78 9A", "00000000 00010010 00110100 01010110 01111000 10011010"},  // reads 0, keeps its bits
};
class Coding : public testing::TestWithParam<CodingCase> {};
TEST_P(Coding, ReadsTheBytesAsStored) {
    const REAL r = real_from_hex(GetParam().bytes);
    // The coded form is checked by itself first, because the round trip below would also succeed
    // if coding and decoding shared the same wrong order.
    EXPECT_EQ(allele_text(coded(r)), GetParam().alleles);
    EXPECT_EQ(hex_bytes(decoded(coded(r)).bytes()), GetParam().bytes);
}
INSTANTIATE_TEST_SUITE_P(Examples, Coding, testing::ValuesIn(kCodingCases));

TEST(Coding, AlleleEightBPlusJIsBitSevenMinusJOfByteBForRandomPatterns) {
    std::mt19937_64 rng(3);
    for (int n = 0; n < 20000; ++n) {
        BYTE_MAP_ b{};
        for (auto& byte : b) byte = static_cast<std::uint8_t>(rng());
        // Forces a zero exponent byte in a quarter of the patterns; chance alone would give one in
        // 256. Such patterns read as 0, yet their other 40 bits must survive.
        if (n % 4 == 0) b[0] = 0;
        const CHROMOSOME_ gene = coded(REAL::from_bytes(b));
        // Allele 40 is bit 7 of byte 5 and allele 47 is bit 0 of the same byte, so alleles run
        // from the high bit to the low bit within a byte.
        for (int i = 0; i < 48; ++i)
            ASSERT_EQ(gene[i], (b[i / 8] >> (7 - i % 8)) & 1) << hex_bytes(b) << " allele " << i;
        ASSERT_EQ(hex_bytes(decoded(gene).bytes()), hex_bytes(b));
    }
}

// Alleles moved from GENE2 into the zygote, as (allele of GENE2, allele of the zygote).
using moves = std::vector<std::pair<int, int>>;
// Builds the expected moves for a run of LENGTH + 1 alleles, as the loop includes LENGTH itself.
// With START 46, LENGTH 3 and reversed set, the pairs are 46 to 3, 47 to 2, 0 to 1 and 1 to 0.
// Without reversal an allele keeps its place.
moves run_of(int START, int LENGTH, bool reversed) {
    moves m;
    for (int n = 0; n <= LENGTH; ++n) m.emplace_back((START + n) % 48, reversed ? LENGTH - n : (START + n) % 48);
    return m;
}

enum class op { crossover, inversion };
struct MoveCase {
    const char* why;
    op which;
    int START, LENGTH;
    moves expected;
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.why; }
// Crossover leaves alleles where they were, so its targets wrap together with its sources.
// Inversion writes to alleles 0 to LENGTH whatever START is, so only its source can wrap.
const MoveCase kMoveCases[] = {
    {"crossover wraps past allele 47", op::crossover, 40, 10,
     {{40, 40}, {41, 41}, {42, 42}, {43, 43}, {44, 44}, {45, 45}, {46, 46}, {47, 47}, {0, 0}, {1, 1}, {2, 2}}},
    {"crossover of length 0 moves one allele", op::crossover, 7, 0, {{7, 7}}},
    {"crossover of length 47 takes all of GENE2", op::crossover, 13, 47, run_of(13, 47, false)},
    {"inversion ends at allele 0", op::inversion, 5, 2, {{5, 2}, {6, 1}, {7, 0}}},
    {"inversion's source wraps", op::inversion, 46, 3, {{46, 3}, {47, 2}, {0, 1}, {1, 0}}},
    {"inversion of length 0 moves one allele to 0", op::inversion, 20, 0, {{20, 0}}},
    {"inversion of length 47 reverses all of GENE2", op::inversion, 10, 47, run_of(10, 47, true)},
};
class OperatorMoves : public testing::TestWithParam<MoveCase> {
protected:
    static CHROMOSOME_ apply(const MoveCase& c, CHROMOSOME_ GENE1, CHROMOSOME_ GENE2) {
        CHROMOSOME_ ZYGOTE;
        if (c.which == op::crossover)
            CROSSOVER(GENE1, GENE2, ZYGOTE, c.START, c.LENGTH);
        else
            INVERSION(GENE1, GENE2, ZYGOTE, c.START, c.LENGTH);
        return ZYGOTE;
    }
};
// One allele set in GENE2 at a time shows where each allele goes; GENE1 all ones
// under GENE2 all zeros shows which alleles are replaced.
TEST_P(OperatorMoves, TakeExactlyTheseAllelesFromGene2) {
    const MoveCase& c = GetParam();
    alleles replaced{};
    for (const auto& [from, to] : c.expected) replaced[to] = 1;
    alleles kept_from_gene1{};
    for (int i = 0; i < 48; ++i) kept_from_gene1[i] = 1 - replaced[i];
    // Ones can come only from GENE1 here, so a zero marks a replaced allele. This shows which
    // places were taken but not which source allele went to which place; the loop below settles
    // that.
    EXPECT_EQ(to_alleles(apply(c, CHROMOSOME_(CHROMOSOME_::ALL), CHROMOSOME_())), kept_from_gene1);
    for (int from = 0; from < 48; ++from) {
        CHROMOSOME_ GENE2;
        GENE2.set(from, 1);
        // Stays all zero when this allele is not among the moves, so an allele outside the run
        // must leave no trace in the zygote.
        alleles expected{};
        for (const auto& [f, to] : c.expected)
            if (f == from) expected[to] = 1;
        EXPECT_EQ(to_alleles(apply(c, CHROMOSOME_(), GENE2)), expected) << "allele " << from << " of GENE2";
    }
}
INSTANTIATE_TEST_SUITE_P(Examples, OperatorMoves, testing::ValuesIn(kMoveCases));

struct MutationCase {
    const char* why;
    WORKING value;
    int POSITION;
    const char* bytes;
};
void PrintTo(const MutationCase& c, std::ostream* os) { *os << c.why; }
// Byte 5 holds the sign in its top bit, so allele 40 turns 60 hex into E0 and back. Alleles 0 to 7
// are the exponent byte: clearing allele 7 of 1.0 takes 81 to 80, one power of two less, and
// clearing allele 0 takes it to 01, which is 128 powers less.
const MutationCase kMutationCases[] = {
    {"allele 40 negates",              3.5L, 40, "82 00 00 00 00 E0"},
    {"allele 40 of a negative value", -3.5L, 40, "82 00 00 00 00 60"},
    {"allele 7 of 1.0 halves it",      1.0L,  7, "80 00 00 00 00 00"},
    {"allele 0 of 1.0 gives 2^-128",   1.0L,  0, "01 00 00 00 00 00"},
    {"allele 47 is the lowest bit of byte 5", 1.0L, 47, "81 00 00 00 00 01"},
};
class Mutation : public testing::TestWithParam<MutationCase> {};
TEST_P(Mutation, FlipsOneAllele) {
    CHROMOSOME_ gene = coded(GetParam().value);
    MUTATION(gene, GetParam().POSITION);
    EXPECT_EQ(hex_bytes(decoded(gene).bytes()), GetParam().bytes);
}
INSTANTIATE_TEST_SUITE_P(Examples, Mutation, testing::ValuesIn(kMutationCases));

TEST(Mutation, ClearingAlleles0To7GivesZeroWhateverTheOthersHold) {
    std::mt19937_64 rng(4);
    for (int n = 0; n < 1000; ++n) {
        CHROMOSOME_ gene = random_chromosome(rng);
        const CHROMOSOME_ before = gene;
        for (int i = 0; i < 8; ++i)
            if (gene[i] == 1) MUTATION(gene, i);
        const REAL r = decoded(gene);
        ASSERT_EQ(static_cast<WORKING>(r), 0.0L);
        // The value reads 0 although the remaining 40 alleles are untouched, which is why zero is
        // tested on the number and not on the bits.
        for (int i = 8; i < 48; ++i) ASSERT_EQ(gene[i], before[i]);
    }
}

TEST(OperatorReference, CrossoverAndInversionAgreeForEveryStartAndLength) {
    std::mt19937_64 rng(5);
    for (int n = 0; n < 20; ++n) {
        const CHROMOSOME_ g1 = random_chromosome(rng), g2 = random_chromosome(rng);
        for (int START = 0; START < 48; ++START)
            for (int LENGTH = 0; LENGTH < 48; ++LENGTH) {
                CHROMOSOME_ z;
                CROSSOVER(g1, g2, z, START, LENGTH);
                ASSERT_EQ(to_alleles(z), plain::crossover(to_alleles(g1), to_alleles(g2), START, LENGTH))
                    << "CROSSOVER " << START << "/" << LENGTH;
                // z still holds the crossover result, so an allele that INVERSION failed to write
                // would show up as a leftover.
                INVERSION(g1, g2, z, START, LENGTH);
                ASSERT_EQ(to_alleles(z), plain::inversion(to_alleles(g1), to_alleles(g2), START, LENGTH))
                    << "INVERSION " << START << "/" << LENGTH;
                // The inputs are copies, so the zygote may be either of them.
                CHROMOSOME_ same1 = g1, same2 = g2;
                // Here the first parent is also the zygote, and in the next call the second parent
                // is. Writing into a shared chromosome too early would spoil alleles still to be
                // read.
                INVERSION(same1, g2, same1, START, LENGTH);
                CROSSOVER(g1, same2, same2, START, LENGTH);
                ASSERT_EQ(to_alleles(same1), plain::inversion(to_alleles(g1), to_alleles(g2), START, LENGTH));
                ASSERT_EQ(to_alleles(same2), plain::crossover(to_alleles(g1), to_alleles(g2), START, LENGTH));
            }
    }
}

TEST(OperatorReference, MutationAgreesAtEveryPosition) {
    std::mt19937_64 rng(6);
    for (int n = 0; n < 100; ++n) {
        const CHROMOSOME_ g = random_chromosome(rng);
        for (int POSITION = 0; POSITION < 48; ++POSITION) {
            // MUTATION changes its argument in place, so g is kept as the starting point for the
            // next position.
            CHROMOSOME_ m = g;
            MUTATION(m, POSITION);
            alleles expected = to_alleles(g);
            plain::mutation(expected, POSITION);
            ASSERT_EQ(to_alleles(m), expected);
        }
    }
}

// Breeding transcribes into the chromosome it reads from, so the zygote is GENE1 here.
TEST(OperatorReference, TranscriptionIntoGene1AgreesForEveryStartAndLength) {
    auto s = std::make_unique<EXPERIMENT_STATE>();
    // At a half both crossover and inversion turn up, because RANDSEED runs on from one
    // combination to the next instead of being reset.
    s->CROSS2INVERS = 0.5L;
    std::mt19937_64 rng(7);
    RANDSEED = 99;
    for (int n = 0; n < 10; ++n) {
        const CHROMOSOME_ g1 = random_chromosome(rng), g2 = random_chromosome(rng);
        // Only the reference is given this random filling. The two results can agree for all runs
        // only if none of it reaches the zygote.
        const alleles junk = to_alleles(random_chromosome(rng));  // CTMP outside the run: never to be seen
        for (int START = 0; START < 48; ++START)
            for (int LENGTH = 0; LENGTH < 48; ++LENGTH) {
                const std::uint32_t seed = RANDSEED;
                const alleles expected = plain::transcription(*s, to_alleles(g1), to_alleles(g2), START, LENGTH, junk);
                const std::uint32_t after = RANDSEED;
                RANDSEED = seed;
                CHROMOSOME_ zygote = g1;
                TRANSCRIPTION(*s, zygote, g2, zygote, START, LENGTH);
                ASSERT_EQ(to_alleles(zygote), expected) << "TRANSCRIPTION " << START << "/" << LENGTH << " seed " << seed;
                // Makes sure that later draws in a breeding step would start from the same state
                // as in the reference.
                ASSERT_EQ(RANDSEED, after) << "draws an integer, then a real";
            }
    }
}

// Crossover is chosen when the draw does not exceed CROSS2INVERS, so equality counts.
TEST(Transcription, ADrawEqualToCross2InversChoosesCrossover) {
    auto s = std::make_unique<EXPERIMENT_STATE>();
    s->CROSS2INVERS = 0.5L;
    const CHROMOSOME_ GENE1, GENE2(CHROMOSOME_::ALL);
    RANDSEED = seed_before(kSeedForHalf, 2);  // the integer draw, then the real draw gives 0.5
    CHROMOSOME_ ZYGOTE;
    TRANSCRIPTION(*s, GENE1, GENE2, ZYGOTE, 40, 2);
    // START 40 and LENGTH 2 take alleles 40, 41 and 42 from the all-ones GENE2, the first three
    // places of the last group.
    EXPECT_EQ(allele_text(ZYGOTE), "00000000 00000000 00000000 00000000 00000000 11100000");
}

}  // namespace
