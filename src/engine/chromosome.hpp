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

// The operators on the 48-bit integer form, for the breeding loop (inline) and for the
// procedures above. START and LENGTH as those take them; rotations by 0..47.
namespace allele_bits {

constexpr std::uint64_t ALL = CHROMOSOME_::ALL;

// Allele i of the result is allele (i + k) mod 48 of x, for k in 0..47.
constexpr std::uint64_t rotated(std::uint64_t x, int k) {
    return k == 0 ? x : ((x << k) | (x >> (ALLELES - k))) & ALL;
}

// Alleles START..START+LENGTH, wrapping.
constexpr std::uint64_t run(int START, int LENGTH) {
    const std::uint64_t low_run = LENGTH + 1 >= ALLELES ? ALL : ALL & ~(ALL >> (LENGTH + 1));  // alleles 0..LENGTH
    return rotated(low_run, (ALLELES - START % ALLELES) % ALLELES);
}

// Allele i of the result is allele 47 - i of x: the bits reversed through a byte swap.
constexpr std::uint64_t reversed(std::uint64_t x) {
    std::uint64_t v = __builtin_bswap64(x << 16);
    v = ((v >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((v & 0x0F0F0F0F0F0F0F0Full) << 4);
    v = ((v >> 2) & 0x3333333333333333ull) | ((v & 0x3333333333333333ull) << 2);
    v = ((v >> 1) & 0x5555555555555555ull) | ((v & 0x5555555555555555ull) << 1);
    return v;
}

constexpr int modulo48(int n) { return (n % ALLELES + ALLELES) % ALLELES; }

constexpr std::uint64_t crossover(std::uint64_t GENE1, std::uint64_t GENE2, int START, int LENGTH) {
    const std::uint64_t mask = run(START, LENGTH);
    return (GENE1 & ~mask) | (GENE2 & mask);
}

// Target allele t (0..LENGTH) takes GENE2's allele START + LENGTH - t, which is allele
// 47 - START - LENGTH + t of the reversed chromosome.
constexpr std::uint64_t inversion(std::uint64_t GENE1, std::uint64_t GENE2, int START, int LENGTH) {
    const std::uint64_t source = rotated(reversed(GENE2), modulo48(ALLELES - 1 - START - LENGTH));
    const std::uint64_t mask = run(0, LENGTH);
    return (GENE1 & ~mask) | (source & mask);
}

constexpr std::uint64_t mutation(std::uint64_t GENE1, int POSITION) {
    return GENE1 ^ (std::uint64_t{1} << (ALLELES - 1 - POSITION));
}

// The transcription's temporary chromosome: CTMP[START + n] = GENE2[II + n].
constexpr std::uint64_t donor_run(std::uint64_t GENE2, int II, int START) {
    return rotated(GENE2, modulo48(II - START));
}

// The six stored bytes read big-endian, so that allele i is bit 47 - i.
inline std::uint64_t of_bytes(const BYTE_MAP_& b) {
    return __builtin_bswap64(real_detail::load48(b)) >> 16;
}
inline BYTE_MAP_ to_bytes(std::uint64_t alleles) {
    BYTE_MAP_ b;
    real_detail::store48(b, __builtin_bswap64(alleles << 16));
    return b;
}

}  // namespace allele_bits
