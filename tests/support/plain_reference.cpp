#include "support/plain_reference.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "numeric/number_text.hpp"
#include "numeric/random.hpp"

namespace plain {

WORKING stored(WORKING x) { return BYTES_TO_REAL(REAL_TO_BYTES(x)); }
WORKING value_of(const REAL& r) { return BYTES_TO_REAL(r.bytes()); }
REAL store(WORKING x) { return REAL::from_bytes(REAL_TO_BYTES(x)); }

namespace {

void aligned(std::string& out, const std::string& text, int width) {
    if (width > 0 && static_cast<std::size_t>(width) > text.size()) out.append(static_cast<std::size_t>(width) - text.size(), ' ');
    out += text;
}

std::string fixed(bool negative, const decimal_digits* d, int decimals) {
    std::string kept;
    if (d != nullptr) {
        const int wanted = d->exponent + 1 + decimals;
        if (wanted >= 0) {
            kept = "0";
            for (int i = 0; i < wanted; ++i) kept += i < 18 ? d->digit[i] : '0';
            if (wanted < 18 && d->digit[wanted] >= '5') {
                std::size_t i = static_cast<std::size_t>(wanted);
                while (kept[i] == '9') kept[i--] = '0';
                ++kept[i];
            }
        }
    }
    const std::size_t first = kept.find_first_not_of('0');
    std::string digits = first == std::string::npos ? "" : kept.substr(first);
    std::string text = negative ? "-" : "";
    const auto places = static_cast<std::size_t>(decimals);
    if (digits.size() > places) {
        text += digits.substr(0, digits.size() - places);
        digits = digits.substr(digits.size() - places);
    } else {
        text += '0';
    }
    if (decimals > 0) text += "." + std::string(places - digits.size(), '0') + digits;
    return text;
}

}  // namespace

std::string real_text(WORKING x, int width, int decimals) {
    decimals = decimals > 18 ? 18 : decimals < 0 ? 0 : decimals;
    std::string text;
    if (std::isnan(x)) {
        text = "NaN";
    } else if (std::isinf(x)) {
        text = x < 0 ? "-Inf" : "Inf";
    } else if (x == 0) {
        text = fixed(false, nullptr, decimals);
    } else {
        const decimal_digits d = significant_digits_by_printf(std::fabs(x));
        if (d.exponent >= 36) {
            char s[48];
            std::snprintf(s, sizeof s, "%c%c.%.17sE%c%04d", x < 0 ? '-' : ' ', d.digit[0], d.digit + 1,
                          d.exponent < 0 ? '-' : '+', std::abs(d.exponent));
            text = s;
        } else {
            text = fixed(x < 0, &d, decimals);
        }
    }
    std::string out;
    aligned(out, text, width);
    return out;
}

std::string integer_text(std::int32_t value, int width) {
    std::string out;
    aligned(out, std::to_string(value), width);
    return out;
}

WORKING stored_weight(WORKING distance) {
    if (distance == 0.0L) return 1.0L;
    const WORKING DIST = stored(logl(distance));
    return stored(1.0L - 1.0L / (expl(-DIST) + 1.0L));
}

void distribution(EXPERIMENT_STATE& s) {
    WORKING SUM_DISTANCE = 0.0L;
    for (int II = 0; II <= s.K; ++II) {
        s.SEL_DIST[II] = store(stored_weight(value_of(s.HOW_FAR[II])));
        SUM_DISTANCE = stored(SUM_DISTANCE + value_of(s.SEL_DIST[II]));
    }
    if (SUM_DISTANCE == 0.0L) {
        for (int II = 0; II <= s.K; ++II) s.SEL_DIST[II] = store(1.0L);
        SUM_DISTANCE = s.K + 1;
    }
    for (int II = 0; II <= s.K; ++II) s.SEL_DIST[II] = store(value_of(s.SEL_DIST[II]) / SUM_DISTANCE);
}

int walk(const EXPERIMENT_STATE& s, WORKING PROB) {
    WORKING SO_FAR = 0.0L;
    for (int II = 0; II <= s.K; ++II) {
        SO_FAR = stored(SO_FAR + value_of(s.SEL_DIST[II]));
        if (SO_FAR >= PROB) return II;
    }
    for (int II = s.K; II > 0; --II)
        if (value_of(s.SEL_DIST[II]) > 0.0L) return II;
    return 0;
}

alleles genotype(const REAL& r) {
    alleles gene{};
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
    for (int II = START; II <= START + LENGTH; ++II) ZYGOTE[II % 48] = GENE2[II % 48];
    return ZYGOTE;
}

alleles inversion(const alleles& GENE1, const alleles& GENE2, int START, int LENGTH) {
    alleles ZYGOTE = GENE1;
    int JJ = LENGTH + 48;
    for (int II = START; II <= START + LENGTH; ++II) {
        ZYGOTE[JJ % 48] = GENE2[II % 48];
        --JJ;
    }
    return ZYGOTE;
}

void mutation(alleles& GENE1, int POSITION) { GENE1[POSITION] = GENE1[POSITION] <= 0 ? 1 : 0; }

namespace {

alleles transcription(const EXPERIMENT_STATE& s, const alleles& GENE1, const alleles& GENE2, int START, int LENGTH) {
    int II = RANDOM_INT(48);
    alleles CTMP{};
    for (int JJ = START; JJ <= START + LENGTH; ++JJ) {
        CTMP[JJ % 48] = GENE2[II % 48];
        ++II;
    }
    if (RANDOM_REAL() <= value_of(s.CROSS2INVERS)) return crossover(GENE1, CTMP, START, LENGTH);
    return inversion(GENE1, CTMP, START, LENGTH);
}

}  // namespace

REAL offspring(const EXPERIMENT_STATE& s, const REAL& PAR1, const REAL& PAR2) {
    alleles C1 = genotype(PAR1), C2 = genotype(PAR2);
    WORKING RR = stored(RANDOM_REAL());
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
