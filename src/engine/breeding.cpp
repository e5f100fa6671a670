#include "engine/breeding.hpp"

#include <algorithm>

#include "diagnostics/traces.hpp"
#include "driver/experiment.hpp"
#include "engine/chromosome.hpp"
#include "engine/selection.hpp"
#include "numeric/random.hpp"

namespace {

void mutate_maybe(const EXPERIMENT_STATE& s, CHROMOSOME_& gene) {
    const REAL RR = RANDOM_REAL();
    if (static_cast<WORKING>(RR) > static_cast<WORKING>(s.MUTATION_THRESHOLD)) MUTATION(gene, RANDOM_INT(48));
}

void transcribe_maybe(const EXPERIMENT_STATE& s, CHROMOSOME_& C1, CHROMOSOME_& C2) {
    const REAL RR = RANDOM_REAL();
    if (static_cast<WORKING>(RR) <= static_cast<WORKING>(s.TRANSCRIBE)) return;
    CHROMOSOME_ C3;
    PHENOTYPE_TO_GENOTYPE(s.POP[RANDOM_INT(static_cast<std::uint16_t>(s.K + 1))], C3);
    CHROMOSOME_& target = RANDOM_INT(2) == 0 ? C1 : C2;
    const int START = RANDOM_INT(48);
    const int LENGTH = RANDOM_INT(24);
    TRANSCRIPTION(s, target, C3, target, START, LENGTH);
}

}  // namespace

REAL GENERATE_OFFSPRING(const EXPERIMENT_STATE& s, const REAL& PAR1, const REAL& PAR2) {
    CHROMOSOME_ C1, C2, CZ;
    PHENOTYPE_TO_GENOTYPE(PAR1, C1);
    PHENOTYPE_TO_GENOTYPE(PAR2, C2);
    mutate_maybe(s, C1);
    mutate_maybe(s, C2);
    transcribe_maybe(s, C1, C2);
    const REAL RR = RANDOM_REAL();
    const bool crossover = static_cast<WORKING>(RR) <= static_cast<WORKING>(s.CROSS2INVERS);
    const int START = RANDOM_INT(48);
    const int LENGTH = RANDOM_INT(48);
    if (crossover)
        CROSSOVER(C1, C2, CZ, START, LENGTH);
    else
        INVERSION(C1, C2, CZ, START, LENGTH);
    REAL child;
    GENOTYPE_TO_PHENOTYPE(child, CZ);
    return child;
}

void GENERATE_NEW_POPULATION(EXPERIMENT_STATE& s) {
    POPULATION_ NEW_POP;
    for (int II = 0; II <= s.K; ++II) {
        const int P1 = FIND_PARENT(s, RANDOM_REAL());
        const int P2 = FIND_PARENT(s, RANDOM_REAL());
        const REAL PR1 = s.POP[P1];
        const REAL PR2 = s.POP[P2];
        trace_parents(PR1, PR2);
        NEW_POP[II] = GENERATE_OFFSPRING(s, PR1, PR2);
        trace_child(NEW_POP[II]);
    }
    trace_breeding_end();
    std::copy(NEW_POP.begin(), NEW_POP.begin() + s.K + 1, s.POP.begin());
}
