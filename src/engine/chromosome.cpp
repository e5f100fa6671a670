#include "engine/chromosome.hpp"

#include "driver/experiment.hpp"
#include "numeric/random.hpp"

namespace {

constexpr std::uint64_t ALL = CHROMOSOME_::ALL;

// Allele i of the result is allele (i + k) mod 48 of x.
constexpr std::uint64_t rotate_alleles(std::uint64_t x, int k) {
    k %= ALLELES;
    if (k == 0) return x;
    return ((x << k) | (x >> (ALLELES - k))) & ALL;
}

// Alleles START..START+LENGTH, wrapping.
constexpr std::uint64_t run_mask(int START, int LENGTH) {
    const std::uint64_t low_run = LENGTH + 1 >= ALLELES ? ALL : ALL & ~(ALL >> (LENGTH + 1));  // alleles 0..LENGTH
    return rotate_alleles(low_run, ALLELES - START % ALLELES);
}

// Allele i of the result is allele 47 - i of x.
std::uint64_t reverse_alleles(std::uint64_t x) {
    std::uint64_t r = 0;
    for (int i = 0; i < ALLELES; ++i) r |= ((x >> i) & 1u) << (ALLELES - 1 - i);
    return r;
}

}  // namespace

void PHENOTYPE_TO_GENOTYPE(const REAL& PARENT, CHROMOSOME_& GENE) {
    std::uint64_t bits = 0;
    for (std::uint8_t b : PARENT.bytes()) bits = (bits << 8) | b;
    GENE = CHROMOSOME_(bits);
}

void GENOTYPE_TO_PHENOTYPE(REAL& PARENT, CHROMOSOME_ GENE) {
    BYTE_MAP_& bytes = PARENT.bytes();
    for (int b = 0; b < 6; ++b) bytes[b] = static_cast<std::uint8_t>(GENE.bits() >> (8 * (5 - b)));
}

void CROSSOVER(CHROMOSOME_ GENE1, CHROMOSOME_ GENE2, CHROMOSOME_& ZYGOTE, int START, int LENGTH) {
    const std::uint64_t mask = run_mask(START, LENGTH);
    ZYGOTE = CHROMOSOME_((GENE1.bits() & ~mask) | (GENE2.bits() & mask));
}

void INVERSION(CHROMOSOME_ GENE1, CHROMOSOME_ GENE2, CHROMOSOME_& ZYGOTE, int START, int LENGTH) {
    // Target allele t (0..LENGTH) takes GENE2's allele START + LENGTH - t, which is
    // allele 47 - START - LENGTH + t of the reversed chromosome.
    const int shift = ((ALLELES - 1 - START - LENGTH) % ALLELES + ALLELES) % ALLELES;
    const std::uint64_t source = rotate_alleles(reverse_alleles(GENE2.bits()), shift);
    const std::uint64_t mask = run_mask(0, LENGTH);
    ZYGOTE = CHROMOSOME_((GENE1.bits() & ~mask) | (source & mask));
}

void MUTATION(CHROMOSOME_& GENE1, int POSITION) { GENE1.set(POSITION, GENE1[POSITION] <= 0 ? 1 : 0); }

void TRANSCRIPTION(const EXPERIMENT_STATE& s, CHROMOSOME_ GENE1, CHROMOSOME_ GENE2, CHROMOSOME_& ZYGOTE, int START,
                   int LENGTH) {
    const int II = RANDOM_INT(48);
    // CTMP[START + n] = GENE2[II + n]; positions outside the run are never read.
    const CHROMOSOME_ CTMP(rotate_alleles(GENE2.bits(), ((II - START) % ALLELES + ALLELES) % ALLELES));
    if (RANDOM_REAL() <= static_cast<WORKING>(s.CROSS2INVERS))
        CROSSOVER(GENE1, CTMP, ZYGOTE, START, LENGTH);
    else
        INVERSION(GENE1, CTMP, ZYGOTE, START, LENGTH);
}
