#pragma once
// Selection: every member's weight falls as 1 / (1 + distance), computed as the
// logistic function of -ln(distance) in the working precision, so that members from
// about 1.84e19 away weigh exactly 0. Parents are drawn by roulette wheel.
#include "numeric/real.hpp"
#include "state/experiment_state.hpp"

struct EXPERIMENT_STATE;

// The raw weight of a member at a stored distance: 1.0 - 1.0 / (exp(-ln d) + 1.0), with
// ln d stored as a REAL before the exponential; a distance of 0 weighs 1.0.
WORKING raw_weight(WORKING distance);

// REAL(raw_weight(distance)) for a distance that is a REAL value, as a double. Far out
// (exactly 0) and close in (exactly 1.0) it is decided without the logarithm and the
// exponential; elsewhere the weights of recently seen distances are remembered.
double stored_raw_weight(double distance);

// Fills SEL_DIST[0..K] with the normalised weights of the current population, and the
// running sums the parent walk will see. When every raw weight is 0 the weights are uniform.
void GENERATE_SELECTIONIST_DISTRIBUTION(EXPERIMENT_STATE& s);

// The first index whose running sum of weights (stored as REAL at every step) reaches
// PROB; past the end, the highest index with a positive weight.
int FIND_PARENT(const EXPERIMENT_STATE& s, WORKING PROB);

// FIND_PARENT for a PROB that is exact as a double (every RANDOM_REAL is) and not NaN.
inline int parent_for(const parent_table& t, double PROB) {
    // The sums never decrease, so the walk stops at the first one that reaches PROB. With
    // b / buckets <= PROB < (b + 1) / buckets, that is at first[b] or after, and at
    // first[b + 1] or before; bisection without branches keeps it within [base, base + n].
    const int b = PROB <= 0.0 ? 0 : PROB >= 1.0 ? t.buckets : static_cast<int>(PROB * t.buckets);
    const int low = t.first[static_cast<std::size_t>(b)];
    const int high = b < t.buckets ? t.first[static_cast<std::size_t>(b) + 1] : t.members;
    const double* base = t.so_far.data() + low;
    int n = high - low;
    while (n > 0) {
        const int half = (n + 1) / 2;
        base = base[half - 1] < PROB ? base + half : base;
        n -= half;
    }
    const int found = static_cast<int>(base - t.so_far.data());
    return found < t.members ? found : t.past_end;
}
