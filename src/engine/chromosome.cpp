/*
 * Applies the genetic operators to CHROMOSOME_ values, mostly by passing their bits to
 * allele_bits. Only TRANSCRIPTION draws random numbers, and it finishes through CROSSOVER or
 * INVERSION.
 */
#include "engine/chromosome.hpp"

#include "numeric/random.hpp"
#include "state/experiment_state.hpp"

void PHENOTYPE_TO_GENOTYPE(const REAL& PARENT, CHROMOSOME_& GENE) { GENE = CHROMOSOME_(allele_bits::of_bytes(PARENT.bytes())); }

void GENOTYPE_TO_PHENOTYPE(REAL& PARENT, CHROMOSOME_ GENE) { PARENT.bytes() = allele_bits::to_bytes(GENE.bits()); }

// The parents come by value, so ZYGOTE may be the same variable as either.
void CROSSOVER(CHROMOSOME_ GENE1, CHROMOSOME_ GENE2, CHROMOSOME_& ZYGOTE, int START, int LENGTH) {
    ZYGOTE = CHROMOSOME_(allele_bits::crossover(GENE1.bits(), GENE2.bits(), START, LENGTH));
}

void INVERSION(CHROMOSOME_ GENE1, CHROMOSOME_ GENE2, CHROMOSOME_& ZYGOTE, int START, int LENGTH) {
    ZYGOTE = CHROMOSOME_(allele_bits::inversion(GENE1.bits(), GENE2.bits(), START, LENGTH));
}

void MUTATION(CHROMOSOME_& GENE1, int POSITION) { GENE1.set(POSITION, GENE1[POSITION] <= 0 ? 1 : 0); }

void TRANSCRIPTION(const EXPERIMENT_STATE& s, CHROMOSOME_ GENE1, CHROMOSOME_ GENE2, CHROMOSOME_& ZYGOTE, int START,
                   int LENGTH) {
    const int II = RANDOM_INT(48);
    // Both operators read their source from START, so donor allele II is rotated there: II = 10,
    // START = 40 rotates by 18, and (40 + 18) mod 48 = 10.
    const CHROMOSOME_ CTMP(allele_bits::donor_run(GENE2.bits(), II, START));
    if (RANDOM_REAL() <= static_cast<WORKING>(s.CROSS2INVERS))
        CROSSOVER(GENE1, CTMP, ZYGOTE, START, LENGTH);
    else
        INVERSION(GENE1, CTMP, ZYGOTE, START, LENGTH);
}
