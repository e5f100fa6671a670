#pragma once
// Trace output of the inner workings of each generation, switched on at build time.
// With DEBUG false every hook prints nothing and costs nothing.
#include "numeric/real.hpp"

#ifndef GADEMO_DEBUG
#define GADEMO_DEBUG 0
#endif

inline constexpr bool DEBUG = GADEMO_DEBUG != 0;

struct EXPERIMENT_STATE;

void print_distribution_header();
void print_distribution_row(const REAL& member, const REAL& weight);
void print_empty_line();
void print_parents(const REAL& PR1, const REAL& PR2);
void print_child(const REAL& child);

// The selection table: header, one row per member, an empty line.
inline void trace_distribution_header() { if constexpr (DEBUG) print_distribution_header(); }
inline void trace_distribution_row(const REAL& member, const REAL& weight) {
    if constexpr (DEBUG) print_distribution_row(member, weight);
}
inline void trace_distribution_end() { if constexpr (DEBUG) print_empty_line(); }

// The breeding trace: "PR1 x PR2 = child" per slot, then an empty line.
inline void trace_parents(const REAL& PR1, const REAL& PR2) { if constexpr (DEBUG) print_parents(PR1, PR2); }
inline void trace_child(const REAL& child) { if constexpr (DEBUG) print_child(child); }
inline void trace_breeding_end() { if constexpr (DEBUG) print_empty_line(); }

// The histogram row of the population's decades (-38..38) and its axis line.
constexpr int FDIST_LOW = -38, FDIST_HIGH = 38;
int decade_of(WORKING x);  // n with 10^n <= |x| < 10^(n+1), clamped; 0 counts at -38
void REPORT(const EXPERIMENT_STATE& s);
