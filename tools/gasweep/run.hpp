#pragma once
// A whole run of gasweep: the sweep started, resumed, written for Slurm, checked or
// listed, as the options ask.
#include "gasweep/options.hpp"
#include "gasweep/run_state.hpp"

namespace gasweep {

// Returns the exit status; throws sweep::usage_error for a refusal (nothing run), and
// std::exception for a failure.
int run(const options& o, run_state& state);

}  // namespace gasweep
