// Chromosomes as 48-bit integers, the offspring and the new generation against the
// allele-by-allele operators and the plain breeding with the same seed.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "driver/experiment.hpp"
#include "engine/breeding.hpp"
#include "engine/chromosome.hpp"
#include "engine/selection.hpp"
#include "numeric/random.hpp"
#include "support/plain_reference.hpp"

namespace {

// The first allele ends up in bit 47, the highest of the 48: a gene of 1 followed by 47 zeros
// gives 0x800000000000. The integer operators count positions in this order.
std::uint64_t as_bits(const plain::alleles& gene) {
    std::uint64_t bits = 0;
    for (std::uint8_t a : gene) bits = (bits << 1) | a;
    return bits;
}

plain::alleles random_alleles(std::mt19937_64& rng) {
    plain::alleles gene;
    const std::uint64_t bits = rng();
    for (int i = 0; i < 48; ++i) gene[i] = static_cast<std::uint8_t>((bits >> i) & 1u);
    return gene;
}

// Goes through all 2304 pairs of start and length for 20 pairs of genes, including stretches that
// run past the last allele, such as START 40 with LENGTH 20.
TEST(AlleleBits, OperatorsMatchAlleleByAlleleForEveryStartAndLength) {
    std::mt19937_64 rng(21);
    for (int round = 0; round < 20; ++round) {
        const plain::alleles g1 = random_alleles(rng), g2 = random_alleles(rng);
        for (int START = 0; START < 48; ++START)
            for (int LENGTH = 0; LENGTH < 48; ++LENGTH) {
                ASSERT_EQ(allele_bits::crossover(as_bits(g1), as_bits(g2), START, LENGTH),
                          as_bits(plain::crossover(g1, g2, START, LENGTH)))
                    << START << " " << LENGTH;
                ASSERT_EQ(allele_bits::inversion(as_bits(g1), as_bits(g2), START, LENGTH),
                          as_bits(plain::inversion(g1, g2, START, LENGTH)))
                    << START << " " << LENGTH;
            }
        for (int POSITION = 0; POSITION < 48; ++POSITION) {
            // The plain mutation changes its argument in place, so it works on a copy and g1 stays
            // as the input of the other side.
            plain::alleles m = g1;
            plain::mutation(m, POSITION);
            ASSERT_EQ(allele_bits::mutation(as_bits(g1), POSITION), as_bits(m)) << POSITION;
        }
        plain::alleles reversed;
        for (int i = 0; i < 48; ++i) reversed[i] = g1[47 - i];
        ASSERT_EQ(allele_bits::reversed(as_bits(g1)), as_bits(reversed));
    }
}

TEST(AlleleBits, CodingMatchesAlleleByAllele) {
    std::mt19937_64 rng(22);
    for (int i = 0; i < 100000; ++i) {
        // Checks both directions: bytes to alleles, and alleles back to bytes. Full random
        // patterns are used because an allele that reads as part of a zero still has to be carried
        // over.
        const REAL r = plain::random_pattern(rng);
        ASSERT_EQ(allele_bits::of_bytes(r.bytes()), as_bits(plain::genotype(r)));
        ASSERT_EQ(allele_bits::to_bytes(as_bits(plain::genotype(r))), plain::phenotype(plain::genotype(r)).bytes());
    }
}

// Pairs of kind and bound, so two runs can be compared with a plain ==.
std::vector<std::pair<draw_kind, std::uint16_t>> recorded;
void record(draw_kind kind, std::uint16_t bound) { recorded.emplace_back(kind, bound); }

// Thresholds that switch each step off (1.0), on (0) and in between.
WORKING random_threshold(std::mt19937_64& rng) {
    const WORKING choices[] = {0.0L, 1.0L, 0.5L, 0.9L, 0.95L};
    // One time in three the threshold is k / 2^31 with k from 0 to 2^31, both ends included. Real
    // draws lie on the same grid, so a draw can equal a threshold exactly.
    return rng() % 3 == 0 ? working_ldexp(static_cast<WORKING>(rng() % 0x80000001ull), -31) : choices[rng() % 5];
}

std::unique_ptr<EXPERIMENT_STATE> random_breeders(std::mt19937_64& rng) {
    auto s = std::make_unique<EXPERIMENT_STATE>();
    // One state in three has 1 to 5 members, where the same member often serves as both parents
    // and donor; the others have up to 1000.
    const int members = rng() % 3 == 0 ? 1 + static_cast<int>(rng() % 5) : 1 + static_cast<int>(rng() % 1000);
    s->K = static_cast<std::int16_t>(members - 1);
    s->GOAL = plain::store(rng() % 2 == 0 ? -3.14L : 1e10L);
    s->MUTATION_THRESHOLD = plain::store(random_threshold(rng));
    s->CROSS2INVERS = plain::store(random_threshold(rng));
    s->TRANSCRIBE = plain::store(random_threshold(rng));
    for (int II = 0; II < members; ++II) {
        s->POP[II] = rng() % 2 == 0 ? plain::random_pattern(rng) : plain::store(static_cast<WORKING>(rng() % 100) - 50.0L);
        // Keeps every distance within the stored format. It has to come before the evaluation,
        // which computes those distances.
        if (working_fabs(plain::value_of(s->POP[II])) >= 0x1p126L) s->POP[II] = s->GOAL;
    }
    plain::evaluate(*s);
    // Reads the distances that plain::evaluate has just written.
    GENERATE_SELECTIONIST_DISTRIBUTION(*s);
    return s;
}

class Breeding : public testing::Test {
protected:
    void TearDown() override { set_draw_observer(nullptr); }
    // Runs `step` from `seed`; returns the seed after it and the draws it made.
    template <typename Step>
    static std::pair<std::uint32_t, std::vector<std::pair<draw_kind, std::uint16_t>>> run(std::uint32_t seed, Step step) {
        // The log is shared by all runs, so it is emptied first. The returned pair holds a copy,
        // which the next run can't clear.
        recorded.clear();
        set_draw_observer(record);
        RANDSEED = seed;
        step();
        set_draw_observer(nullptr);
        return {RANDSEED, recorded};
    }
};

TEST_F(Breeding, OffspringMatchesThePlainStepsAndDraws) {
    std::mt19937_64 rng(23);
    for (int i = 0; i < 20000 && !HasFailure(); ++i) {
        // Static, so that the state survives from one round to the next: it is rebuilt every 200
        // rounds, and 100 states serve the 20000 offspring.
        static std::unique_ptr<EXPERIMENT_STATE> s;
        if (i % 200 == 0) s = random_breeders(rng);
        // The first parent is an arbitrary pattern, usually no member of the population; the
        // second is drawn from indexes 0 to K.
        const REAL PAR1 = plain::random_pattern(rng), PAR2 = s->POP[rng() % static_cast<std::uint64_t>(s->K + 1)];
        const auto seed = static_cast<std::uint32_t>(rng());
        REAL fast, slow;
        const auto fast_run = run(seed, [&] { fast = GENERATE_OFFSPRING(*s, PAR1, PAR2); });
        const auto slow_run = run(seed, [&] { slow = plain::offspring(*s, PAR1, PAR2); });
        // Compares bytes, as two patterns that both read 0 can still differ in the bits they hand
        // down.
        ASSERT_EQ(fast.bytes(), slow.bytes()) << "seed " << seed;
        // Covers the final seed as well as the kind, bound and order of each draw, so children
        // that agree by chance don't hide a different use of the random source.
        ASSERT_EQ(fast_run, slow_run) << "seed " << seed;
    }
}

TEST_F(Breeding, NewPopulationMatchesThePlainBreedingAndDraws) {
    std::mt19937_64 rng(24);
    for (int i = 0; i < 150 && !HasFailure(); ++i) {
        const auto s = random_breeders(rng);
        // Copied before the first run, which replaces the members of s.
        auto reference = std::make_unique<EXPERIMENT_STATE>(*s);
        const auto seed = static_cast<std::uint32_t>(rng());
        const auto fast_run = run(seed, [&] { GENERATE_NEW_POPULATION(*s); });
        const auto slow_run = run(seed, [&] { plain::new_population(*reference); });
        for (int II = 0; II <= s->K; ++II) ASSERT_EQ(s->POP[II].bytes(), reference->POP[II].bytes()) << "slot " << II;
        ASSERT_EQ(fast_run, slow_run) << "seed " << seed;
    }
}

}  // namespace
