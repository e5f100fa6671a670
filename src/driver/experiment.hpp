#pragma once
// One experiment: the generation loop that evaluates, weighs, tests
// for the end and breeds until the goal is within tolerance or the limit is reached.
#include "numeric/real.hpp"
#include "state/experiment_state.hpp"

void INITIALIZE(EXPERIMENT_STATE& s);
void GENERATE_STARTING_POPULATION(EXPERIMENT_STATE& s);
REAL DISTANCE(const EXPERIMENT_STATE& s, int SPOT);
void EVALUATE_POPULATION(EXPERIMENT_STATE& s);
REAL MIN_DISTANCE(const EXPERIMENT_STATE& s);
bool DONE(EXPERIMENT_STATE& s);

// The progress line of the generation just evaluated.
void print_progress_line(const EXPERIMENT_STATE& s);

// Runs one experiment with PARAMS, through its two result records.
void DEMO();
// The same with a state the caller owns (tests look at it afterwards).
void DEMO(EXPERIMENT_STATE& s);
