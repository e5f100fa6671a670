#pragma once
// How much dearer one setting is than another: the ratio of their erts.
#include "statistics/interval.hpp"

namespace statistics {

// An ert with its 95 % interval, as ert_interval gives it.
struct ert_estimate {
    double ert = 0.0;
    interval bounds;
};

struct ratio_estimate {
    double ratio = 0.0;
    interval bounds;
};

// The ratio of `other`'s ert to `best`'s, with a 95 % interval from the two intervals: on
// the log scale, ln(r) = ln(a) - ln(b), each ert's distance to its limits stands for its
// error, and the two add in quadrature (MOVER for a difference; Zou and Donner 2008).
// An infinite `other` gives an infinite ratio whose lower bound is other's lower bound
// over best's upper one. NaN throughout when the best's ert or its lower bound is not a
// positive figure, or `other`'s ert is not known.
ratio_estimate ert_ratio(const ert_estimate& other, const ert_estimate& best);

}  // namespace statistics
