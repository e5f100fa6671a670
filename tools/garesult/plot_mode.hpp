#pragma once
// garesult --plot: the convergence of the experiments in a captured console log.
#include <ostream>

#include "garesult/options.hpp"

namespace garesult {

// Reads the log (a regular file, or standard input for "-", in pieces) and draws its
// curves; returns the exit status.
int plot(const options& o, std::ostream& out);

}  // namespace garesult
