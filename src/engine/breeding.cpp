#include "engine/breeding.hpp"

#include <array>

#include "diagnostics/traces.hpp"
#include "engine/chromosome.hpp"
#include "engine/selection.hpp"
#include "numeric/random.hpp"
#include "state/experiment_state.hpp"

namespace {

// What breeding reads of the experiment, as the breeding loop holds it: the thresholds
// as doubles (exact, as every REAL and every RANDOM_REAL is), members as their bytes.
struct breeding_setup {
    explicit breeding_setup(const EXPERIMENT_STATE& s)
        : pop(s.POP.data()),
          members(s.K + 1),
          mutation_threshold(real_value(s.MUTATION_THRESHOLD.bytes())),
          cross2invers(real_value(s.CROSS2INVERS.bytes())),
          transcribe(real_value(s.TRANSCRIBE.bytes())) {}
    const REAL* pop;
    int members;
    double mutation_threshold;
    double cross2invers;
    double transcribe;
};

// MUTATION when the draw exceeds the threshold: a real [integer below 48].
std::uint64_t mutate_maybe(const breeding_setup& b, seed_in_hand& draws, std::uint64_t gene) {
    if (draws.real() > b.mutation_threshold) gene = allele_bits::mutation(gene, draws.integer(48));
    return gene;
}

// TRANSCRIPTION into C1 or C2 when the draw exceeds its threshold: a real [integer below
// K + 1 (the donor), integer below 2, START below 48, LENGTH below 24, then the
// transcription's own integer below 48 and real].
void transcribe_maybe(const breeding_setup& b, seed_in_hand& draws, std::uint64_t& C1, std::uint64_t& C2) {
    if (draws.real() <= b.transcribe) return;
    const std::uint64_t C3 = allele_bits::of_bytes(b.pop[draws.integer(static_cast<std::uint16_t>(b.members))].bytes());
    std::uint64_t& target = draws.integer(2) == 0 ? C1 : C2;
    const int START = draws.integer(48);
    const int LENGTH = draws.integer(24);
    const std::uint64_t CTMP = allele_bits::donor_run(C3, draws.integer(48), START);
    target = draws.real() <= b.cross2invers ? allele_bits::crossover(target, CTMP, START, LENGTH)
                                            : allele_bits::inversion(target, CTMP, START, LENGTH);
}

// GENERATE_OFFSPRING on the chromosomes of the two parents.
std::uint64_t offspring(const breeding_setup& b, seed_in_hand& draws, std::uint64_t C1, std::uint64_t C2) {
    C1 = mutate_maybe(b, draws, C1);
    C2 = mutate_maybe(b, draws, C2);
    transcribe_maybe(b, draws, C1, C2);
    const bool crossover = draws.real() <= b.cross2invers;
    const int START = draws.integer(48);
    const int LENGTH = draws.integer(48);
    return crossover ? allele_bits::crossover(C1, C2, START, LENGTH) : allele_bits::inversion(C1, C2, START, LENGTH);
}

}  // namespace

REAL GENERATE_OFFSPRING(const EXPERIMENT_STATE& s, const REAL& PAR1, const REAL& PAR2) {
    const breeding_setup b(s);
    seed_in_hand draws;
    const std::uint64_t CZ = offspring(b, draws, allele_bits::of_bytes(PAR1.bytes()), allele_bits::of_bytes(PAR2.bytes()));
    draws.put_back();
    return REAL::from_bytes(allele_bits::to_bytes(CZ));
}

void GENERATE_NEW_POPULATION(EXPERIMENT_STATE& s) {
    const breeding_setup b(s);
    // NEW_POP as chromosomes; every slot used is written before it is read.
    std::array<std::uint64_t, MAX_K + 1> NEW_POP;
    seed_in_hand draws;
    for (int II = 0; II < b.members; ++II) {
        const int P1 = parent_for(s.parents, draws.real());
        const int P2 = parent_for(s.parents, draws.real());
        const REAL PR1 = s.POP[P1];
        const REAL PR2 = s.POP[P2];
        trace_parents(PR1, PR2);
        NEW_POP[II] = offspring(b, draws, allele_bits::of_bytes(PR1.bytes()), allele_bits::of_bytes(PR2.bytes()));
        if constexpr (DEBUG) trace_child(REAL::from_bytes(allele_bits::to_bytes(NEW_POP[II])));
    }
    draws.put_back();
    trace_breeding_end();
    for (int II = 0; II < b.members; ++II) s.POP[II].bytes() = allele_bits::to_bytes(NEW_POP[II]);
}
