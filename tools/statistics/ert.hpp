#pragma once
// The expected running time (ert) of a setting: the cost of all its runs divided by the
// runs that reached the goal (Auger and Hansen 2005, "Performance evaluation of an
// advanced local search evolutionary algorithm", CEC), with its interval.
#include <cstdint>
#include <limits>

#include "statistics/counts.hpp"
#include "statistics/interval.hpp"
#include "statistics/sum.hpp"

namespace statistics {

// The interval of the ert of some runs at a two-sided `level`, in the runs' own figures;
// `limit` is where a miss stops (NaN when not known: then the runs' largest figure bounds
// a run's cost).
//
// The ert is the mean cost of a success plus the cost of the misses per success,
// m + L (1 - p) / p (L the mean cost of a miss), and the two parts are estimated apart:
// p by the Wilson interval, its lower end taken down to the exact one-sided bound where
// that is lower (statistics/proportion.hpp: with few successes Wilson's alone puts the
// upper end of the ert too low), m by Student's t interval of the successes' costs kept
// within the range a cost can take (with a single figure among the successes, the
// Clopper-Pearson bound on the share of unlike runs gives its width). Their limits are
// combined by the method of variance estimates recovery (MOVER; Zou and Donner 2008,
// "Construction of confidence limits about effect measures: a general approach",
// Statistics in Medicine 27:1693): each part's distance from its estimate to its limit
// stands for its error, and the errors of the two add in quadrature, on each side apart.
// Without a success, the least a success can cost plus L (1 - p) / p at the top of p's
// interval bounds the ert below, and nothing above (infinite). NaN bounds without runs.
interval ert_interval(const run_counts& runs, double limit, double level = 0.95);

// The runs as the interval needs them, gathered one at a time in memory that does not
// grow with them (the ert per target of the anytime views, whose runs stop at many
// figures): the same interval, the successes' spread by Welford's running sum of squared
// deviations instead of a second pass over their counts.
class ert_tally {
public:
    void add_success(double figure);
    void add_miss(double figure);
    std::uint64_t successes() const { return successes_; }

private:
    friend interval ert_interval(const ert_tally& runs, double limit, double level);
    std::uint64_t successes_ = 0, misses_ = 0;
    compensated_sum success_sum_, miss_sum_;
    double mean_ = 0.0, squares_ = 0.0;
    bool alike_ = false;
    double least_ = std::numeric_limits<double>::infinity(), most_ = 0.0;
};
interval ert_interval(const ert_tally& runs, double limit, double level = 0.95);

}  // namespace statistics
