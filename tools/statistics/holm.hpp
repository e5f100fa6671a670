#pragma once
// Holm's step-down correction of several p-values (Holm 1979, "A simple sequentially
// rejective multiple test procedure", Scandinavian Journal of Statistics 6:65).
#include <vector>

namespace statistics {

// The corrected p-values, in the order given; NaN ones are left out of the count and
// stay NaN.
std::vector<double> holm(const std::vector<double>& p);

}  // namespace statistics
