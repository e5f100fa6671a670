#pragma once
// A two-sided interval of a figure: its lower and upper bound. A bound may be infinite
// (that side is unbounded) or NaN (it cannot be worked out).

namespace statistics {

struct interval {
    double low = 0.0, high = 0.0;
};

}  // namespace statistics
