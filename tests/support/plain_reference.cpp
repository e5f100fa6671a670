/*
 * Carries out one generation in small, literal steps on the experiment state. evaluate fills
 * HOW_FAR from POP, distribution turns that into the shares in SEL_DIST, and new_population picks
 * parents with walk and breeds them with offspring. new_population refreshes neither array, so the
 * steps must run in that order. The order and number of random draws are part of the result.
 */
#include "support/plain_reference.hpp"

#include <cmath>
#include <cstring>

#include "numeric/random.hpp"

namespace plain {

WORKING stored(WORKING x) { return BYTES_TO_REAL(REAL_TO_BYTES(x)); }
WORKING value_of(const REAL& r) { return BYTES_TO_REAL(r.bytes()); }
REAL store(WORKING x) { return REAL::from_bytes(REAL_TO_BYTES(x)); }

void evaluate(EXPERIMENT_STATE& s) {
    for (int II = 0; II <= s.K; ++II) s.HOW_FAR[II] = store(working_fabs(value_of(s.GOAL) - value_of(s.POP[II])));
}

WORKING stored_weight(WORKING distance) {
    if (distance == 0.0L) return 1.0L;
    const WORKING DIST = stored(working_ln(distance));
    // Apart from rounding this is 1 / (1 + distance): 1 weighs 0.5 and 3 weighs 0.25. Distance 0
    // is caught above because it has no logarithm.
    return stored(1.0L - 1.0L / (working_exp(-DIST) + 1.0L));
}

void distribution(EXPERIMENT_STATE& s) {
    WORKING SUM_DISTANCE = 0.0L;
    for (int II = 0; II <= s.K; ++II) {
        s.SEL_DIST[II] = store(stored_weight(value_of(s.HOW_FAR[II])));
        SUM_DISTANCE = stored(SUM_DISTANCE + value_of(s.SEL_DIST[II]));
    }
    // When the weights sum to 0, equal ones avoid a division by zero and give all K + 1 members
    // the same share.
    if (SUM_DISTANCE == 0.0L) {
        for (int II = 0; II <= s.K; ++II) s.SEL_DIST[II] = store(1.0L);
        SUM_DISTANCE = s.K + 1;
    }
    for (int II = 0; II <= s.K; ++II) s.SEL_DIST[II] = store(value_of(s.SEL_DIST[II]) / SUM_DISTANCE);
}

int walk(const EXPERIMENT_STATE& s, WORKING PROB) {
    WORKING SO_FAR = 0.0L;
    bool FOUND = false;
    int PARENT = 0;
    int II = 0;
    while (!FOUND && II <= s.K) {
        SO_FAR = stored(SO_FAR + value_of(s.SEL_DIST[II]));
        if (SO_FAR >= PROB) {
            FOUND = true;
            PARENT = II;
        }
        ++II;
    }
    // The shares are rounded, so their sum can stay just below a PROB near 1.
    if (!FOUND)
        for (PARENT = s.K; PARENT > 0 && !(value_of(s.SEL_DIST[PARENT]) > 0.0L); --PARENT) {
        }
    return PARENT;
}

alleles genotype(const REAL& r) {
    alleles gene{};
    // Allele 0 is the top bit of byte 0: a first byte of 81 hex gives 1 0 0 0 0 0 0 1.
    for (int b = 0; b < 6; ++b)
        for (int j = 0; j < 8; ++j) gene[8 * b + j] = (r.bytes()[b] >> (7 - j)) & 1u;
    return gene;
}

REAL phenotype(const alleles& gene) {
    BYTE_MAP_ bytes{};
    for (int b = 0; b < 6; ++b)
        for (int j = 0; j < 8; ++j) bytes[b] = static_cast<std::uint8_t>(bytes[b] + gene[8 * b + j] * (1 << (7 - j)));
    return REAL::from_bytes(bytes);
}

alleles crossover(const alleles& GENE1, const alleles& GENE2, int START, int LENGTH) {
    alleles ZYGOTE = GENE1;
    // Both ends count, so LENGTH + 1 alleles are copied, wrapping past 47: START 46 with LENGTH 3
    // takes 46, 47, 0 and 1.
    for (int II = START; II <= START + LENGTH; ++II) ZYGOTE[II % 48] = GENE2[II % 48];
    return ZYGOTE;
}

alleles inversion(const alleles& GENE1, const alleles& GENE2, int START, int LENGTH) {
    alleles ZYGOTE = GENE1;
    // The run lands reversed at the front, not at START: with START 10 and LENGTH 2, alleles 10,
    // 11, 12 go to positions 2, 1, 0.
    int JJ = LENGTH + 48;
    for (int II = START; II <= START + LENGTH; ++II) {
        ZYGOTE[JJ % 48] = GENE2[II % 48];
        --JJ;
    }
    return ZYGOTE;
}

void mutation(alleles& GENE1, int POSITION) { GENE1[POSITION] = GENE1[POSITION] <= 0 ? 1 : 0; }

alleles transcription(const EXPERIMENT_STATE& s, const alleles& GENE1, const alleles& GENE2, int START, int LENGTH,
                      const alleles& CTMP_before) {
    int II = RANDOM_INT(48);
    alleles CTMP = CTMP_before;
    for (int JJ = START; JJ <= START + LENGTH; ++JJ) {
        CTMP[JJ % 48] = GENE2[II % 48];
        ++II;
    }
    // This draw is compared as it comes, while offspring passes its own through stored first.
    if (RANDOM_REAL() <= value_of(s.CROSS2INVERS)) return crossover(GENE1, CTMP, START, LENGTH);
    return inversion(GENE1, CTMP, START, LENGTH);
}

REAL offspring(const EXPERIMENT_STATE& s, const REAL& PAR1, const REAL& PAR2) {
    alleles C1 = genotype(PAR1), C2 = genotype(PAR2);
    WORKING RR = stored(RANDOM_REAL());
    // The position is drawn only when the mutation happens, so whether it does shifts the draws
    // that follow.
    if (RR > value_of(s.MUTATION_THRESHOLD)) mutation(C1, RANDOM_INT(48));
    RR = stored(RANDOM_REAL());
    if (RR > value_of(s.MUTATION_THRESHOLD)) mutation(C2, RANDOM_INT(48));
    RR = stored(RANDOM_REAL());
    if (RR > value_of(s.TRANSCRIBE)) {
        const alleles C3 = genotype(s.POP[RANDOM_INT(static_cast<std::uint16_t>(s.K + 1))]);
        alleles& target = RANDOM_INT(2) == 0 ? C1 : C2;
        const int START = RANDOM_INT(48);
        const int LENGTH = RANDOM_INT(24);
        target = transcription(s, target, C3, START, LENGTH);
    }
    RR = stored(RANDOM_REAL());
    const bool cross = RR <= value_of(s.CROSS2INVERS);
    const int START = RANDOM_INT(48);
    const int LENGTH = RANDOM_INT(48);
    return phenotype(cross ? crossover(C1, C2, START, LENGTH) : inversion(C1, C2, START, LENGTH));
}

void new_population(EXPERIMENT_STATE& s) {
    POPULATION_ NEW_POP;
    // Children gather in NEW_POP because later pairs, and the donors in offspring, must still come
    // from the old members.
    for (int II = 0; II <= s.K; ++II) {
        const int P1 = walk(s, RANDOM_REAL());
        const int P2 = walk(s, RANDOM_REAL());
        const REAL PR1 = s.POP[P1];
        const REAL PR2 = s.POP[P2];
        NEW_POP[II] = offspring(s, PR1, PR2);
    }
    for (int II = 0; II <= s.K; ++II) s.POP[II] = NEW_POP[II];
}

WORKING working(std::uint64_t significand, int exponent, bool negative) {
    unsigned char raw[sizeof(WORKING)] = {};
    std::memcpy(raw, &significand, 8);
    // Bytes 8 and 9 of the x87 format hold the sign and the biased exponent. With 2^63 as
    // significand, exponent 1 is stored as 16384 and the value is 2.
    const unsigned se = static_cast<unsigned>(exponent + 16383) | (negative ? 0x8000u : 0u);
    raw[8] = static_cast<unsigned char>(se);
    raw[9] = static_cast<unsigned char>(se >> 8);
    WORKING x;
    std::memcpy(&x, raw, sizeof x);
    return x;
}

REAL random_pattern(std::mt19937_64& rng) {
    const std::uint64_t bits = rng();
    BYTE_MAP_ b;
    for (int i = 0; i < 6; ++i) b[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return REAL::from_bytes(b);
}

}  // namespace plain
