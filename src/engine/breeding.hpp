#pragma once
// Breeding: every slot of the next generation gets a child of two parents drawn from
// the current generation; the new generation replaces the old one as a whole.
#include "numeric/real.hpp"

struct EXPERIMENT_STATE;

// Replaces POP[0..K] with a bred generation. Per slot: a real for each parent, then
// the draws of GENERATE_OFFSPRING.
void GENERATE_NEW_POPULATION(EXPERIMENT_STATE& s);

// One child of two parents. Draws, in order: real [integer below 48] (mutation of the
// first copy), real [integer below 48] (of the second), real [integer below K + 1,
// integer below 2, integer below 48, integer below 24, then the transcription's own
// integer below 48 and real], real, integer below 48, integer below 48 (crossover or
// inversion). Bracketed draws happen only when their step fires.
REAL GENERATE_OFFSPRING(const EXPERIMENT_STATE& s, const REAL& PAR1, const REAL& PAR2);
