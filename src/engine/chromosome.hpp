#pragma once
// The genotype of a member: 48 alleles, one per bit of its REAL's six bytes, read
// straight from storage. Allele 8b + j is bit 7 - j of byte b, so alleles 0..7 are the
// exponent byte, allele 40 is the sign. Positions inside the operators wrap modulo 48.
//
// A chromosome is held as a 48-bit integer in which allele i is bit 47 - i, that is
// the six bytes read big-endian.
#include <cstdint>

#include "numeric/real.hpp"

struct EXPERIMENT_STATE;

using ALLELE_ = std::uint8_t;  // 0 or 1

constexpr int ALLELES = 48;
constexpr std::uint8_t BIT7 = 128, BIT6 = 64, BIT5 = 32, BIT4 = 16, BIT3 = 8, BIT2 = 4, BIT1 = 2, BIT0 = 1;

class CHROMOSOME_ {
public:
    static constexpr std::uint64_t ALL = (std::uint64_t{1} << ALLELES) - 1;

    constexpr CHROMOSOME_() = default;
    constexpr explicit CHROMOSOME_(std::uint64_t bits) : bits_(bits & ALL) {}

    constexpr ALLELE_ operator[](int i) const { return static_cast<ALLELE_>((bits_ >> (ALLELES - 1 - i)) & 1u); }
    constexpr void set(int i, ALLELE_ a) {
        const std::uint64_t bit = std::uint64_t{1} << (ALLELES - 1 - i);
        bits_ = a != 0 ? (bits_ | bit) : (bits_ & ~bit);
    }
    constexpr std::uint64_t bits() const { return bits_; }
    friend constexpr bool operator==(CHROMOSOME_, CHROMOSOME_) = default;

private:
    std::uint64_t bits_ = 0;
};

void PHENOTYPE_TO_GENOTYPE(const REAL& PARENT, CHROMOSOME_& GENE);
void GENOTYPE_TO_PHENOTYPE(REAL& PARENT, CHROMOSOME_ GENE);  // the bytes exactly as assembled

// ZYGOTE = GENE1 with alleles START..START+LENGTH (mod 48) taken from GENE2.
void CROSSOVER(CHROMOSOME_ GENE1, CHROMOSOME_ GENE2, CHROMOSOME_& ZYGOTE, int START, int LENGTH);
// ZYGOTE = GENE1 with alleles LENGTH..0 taken from GENE2's alleles START..START+LENGTH (mod 48).
void INVERSION(CHROMOSOME_ GENE1, CHROMOSOME_ GENE2, CHROMOSOME_& ZYGOTE, int START, int LENGTH);
// Flips the allele at POSITION (0..47).
void MUTATION(CHROMOSOME_& GENE1, int POSITION);
// Copies a run of LENGTH + 1 alleles from a random place of GENE2 over GENE1, by crossover
// or inversion as CROSS2INVERS decides. Draws an integer below 48, then a real.
void TRANSCRIPTION(const EXPERIMENT_STATE& s, CHROMOSOME_ GENE1, CHROMOSOME_ GENE2, CHROMOSOME_& ZYGOTE, int START,
                   int LENGTH);
