#pragma once
// garesult's modes over results files: the listing of experiments, the summary, the
// comparison, the charts of the summaries, the report and --check.
#include <ostream>

#include "garesult/options.hpp"
#include "views/output.hpp"

namespace garesult {

// Reads every results file of the inputs and prints what the options ask for; returns
// the exit status.
int read_results(const options& o, std::ostream& out, views::checked_output& output);

}  // namespace garesult
