#pragma once
// Selection: every member's weight falls as 1 / (1 + distance), computed as the
// logistic function of -ln(distance) in the working precision, so that members from
// about 1.84e19 away weigh exactly 0. Parents are drawn by roulette wheel.
#include "numeric/real.hpp"

struct EXPERIMENT_STATE;

// The raw weight of a member at a stored distance: 1.0 - 1.0 / (exp(-ln d) + 1.0), with
// ln d stored as a REAL before the exponential; a distance of 0 weighs 1.0.
WORKING raw_weight(WORKING distance);

// Fills SEL_DIST[0..K] with the normalised weights of the current population, and the
// running sums the parent walk will see. When every raw weight is 0 the weights are uniform.
void GENERATE_SELECTIONIST_DISTRIBUTION(EXPERIMENT_STATE& s);

// The first index whose running sum of weights (stored as REAL at every step) reaches
// PROB; past the end, the highest index with a positive weight.
int FIND_PARENT(const EXPERIMENT_STATE& s, WORKING PROB);
