#pragma once
// The state of one experiment: its copy of the run parameters, the population, the
// distances and selection weights of the current generation, and how the search stands.
// Every step of an experiment reads and writes it in place.
#include <array>
#include <cstdint>

#include "numeric/number_syntax.hpp"
#include "numeric/real.hpp"

constexpr int MAX_K = 999;               // highest index a population array holds
inline const WORKING MACH_INF = power_of_ten(37);  // starting value of the minimum search

using POPULATION_ = std::array<REAL, MAX_K + 1>;

// The running sums of SEL_DIST, each rounded to a REAL as the parent walk stores them
// (held as the double that is exactly that value), computed once per generation and
// indexed so that a parent is found in a step or two: no sum before first[b] reaches
// b / buckets.
struct parent_table {
    static constexpr int MAX_BUCKETS = 4096;
    std::array<double, MAX_K + 2> so_far{};                 // so_far[members] is +inf: the walk's end
    std::array<std::uint16_t, MAX_BUCKETS + 2> first{};    // for b = 0..buckets (and one more while counting)
    int buckets = 1;                                        // a power of two, about four per member
    int members = 1;
    int past_end = 0;  // the highest index with a positive weight, or 0
};

struct EXPERIMENT_STATE {
    std::int16_t K = 0;  // highest population index = carrying capacity - 1
    REAL GOAL;
    std::int16_t ERROR_LEVEL = 0;
    REAL MUTATION_THRESHOLD;
    REAL CROSS2INVERS;
    REAL TRANSCRIBE;
    std::int32_t GENERATION_NUMBER = 0;  // 32 bits: it never wraps before the limit
    REAL MAX_GENERATIONS;
    POPULATION_ POP{};
    std::array<REAL, MAX_K + 1> SEL_DIST{};
    std::array<REAL, MAX_K + 1> HOW_FAR{};
    bool SUCCESS = false;
    bool FINISH = false;
    REAL CLOSE_ENOUGH;
    REAL HOW_CLOSE;
    REAL FOM;
    parent_table parents;  // filled with SEL_DIST
};
