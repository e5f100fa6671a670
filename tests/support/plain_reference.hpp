#pragma once
// The program's steps done the plain way, read straight from their rules, with every
// REAL store through REAL_TO_BYTES and every load through BYTES_TO_REAL: the references
// the fast paths must match bit for bit.
#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "driver/experiment.hpp"
#include "numeric/real.hpp"

namespace plain {

// A value stored as a REAL and read back.
WORKING stored(WORKING x);
WORKING value_of(const REAL& r);
REAL store(WORKING x);

// Number text with the digits of snprintf("%.17Le"), built up in strings.
std::string real_text(WORKING x, int width, int decimals);
std::string integer_text(std::int32_t value, int width);

// The raw weight of a stored distance, stored: ln d stored, 1 - 1 / (exp(-DIST) + 1) stored.
WORKING stored_weight(WORKING distance);
// The weighting of the whole population into SEL_DIST, from HOW_FAR.
void distribution(EXPERIMENT_STATE& s);
// The roulette walk, SO_FAR stored at every step; past K the highest weighted index.
int walk(const EXPERIMENT_STATE& s, WORKING PROB);

// Chromosomes as 48 single alleles, and the operators allele by allele.
using alleles = std::array<std::uint8_t, 48>;
alleles genotype(const REAL& r);
REAL phenotype(const alleles& gene);
alleles crossover(const alleles& GENE1, const alleles& GENE2, int START, int LENGTH);
alleles inversion(const alleles& GENE1, const alleles& GENE2, int START, int LENGTH);
void mutation(alleles& GENE1, int POSITION);

// Breeding with the draws of RANDOM_INT and RANDOM_REAL in the listed order.
REAL offspring(const EXPERIMENT_STATE& s, const REAL& PAR1, const REAL& PAR2);
void new_population(EXPERIMENT_STATE& s);

// A working value from its parts: significand (leading bit at 63), 2^exponent, sign.
WORKING working(std::uint64_t significand, int exponent, bool negative);
// Random six-byte patterns, every exponent byte alike.
REAL random_pattern(std::mt19937_64& rng);

}  // namespace plain
