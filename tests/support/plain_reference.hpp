#pragma once
// The program's steps done the plain way, read straight from their rules, with every
// REAL store through REAL_TO_BYTES and every load through BYTES_TO_REAL: the references
// the engine and its fast paths must match bit for bit. They share no code with the
// engine: members are weighed by the formula, parents found by walking the running
// sums, chromosomes held as arrays of 48 alleles and changed one allele at a time.
// Number text has its own reference, in exact_decimal.hpp.
#include <array>
#include <cstdint>
#include <random>

#include "driver/experiment.hpp"
#include "numeric/real.hpp"

namespace plain {

// A value stored as a REAL and read back.
WORKING stored(WORKING x);
WORKING value_of(const REAL& r);
REAL store(WORKING x);

// HOW_FAR[0..K] = |GOAL - POP[II]|, stored.
void evaluate(EXPERIMENT_STATE& s);

// The raw weight of a stored distance, stored: ln d stored, 1 - 1 / (exp(-DIST) + 1) stored.
WORKING stored_weight(WORKING distance);
// The weighting of the whole population into SEL_DIST, from HOW_FAR.
void distribution(EXPERIMENT_STATE& s);
// The roulette walk over SEL_DIST, SO_FAR stored at every step, up to the first running
// sum that reaches PROB; when none up to K does, the highest index with a positive weight.
int walk(const EXPERIMENT_STATE& s, WORKING PROB);

// Chromosomes as 48 single alleles, and the operators allele by allele.
using alleles = std::array<std::uint8_t, 48>;
alleles genotype(const REAL& r);
REAL phenotype(const alleles& gene);
alleles crossover(const alleles& GENE1, const alleles& GENE2, int START, int LENGTH);
alleles inversion(const alleles& GENE1, const alleles& GENE2, int START, int LENGTH);
void mutation(alleles& GENE1, int POSITION);
// Draws an integer below 48 (the donor run's start), then a real (crossover or
// inversion). CTMP starts as `CTMP_before`: positions outside the run must not matter.
alleles transcription(const EXPERIMENT_STATE& s, const alleles& GENE1, const alleles& GENE2, int START, int LENGTH,
                      const alleles& CTMP_before = {});

// Breeding with the draws of RANDOM_INT and RANDOM_REAL in the listed order.
REAL offspring(const EXPERIMENT_STATE& s, const REAL& PAR1, const REAL& PAR2);
void new_population(EXPERIMENT_STATE& s);

// A working value from its parts: significand (leading bit at 63), 2^exponent, sign.
WORKING working(std::uint64_t significand, int exponent, bool negative);
// Random six-byte patterns, every exponent byte alike.
REAL random_pattern(std::mt19937_64& rng);

}  // namespace plain
