#pragma once
// A whole run of gasweep: the sweep started, resumed, written for Slurm, checked or
// listed, as the options ask.
#include "gasweep/options.hpp"

namespace gasweep {

// How far a run got, for the message when it fails.
struct run_state {
    // Set once settings.tsv of the sweep exists: a start that fails after it leaves a
    // folder that --resume completes.
    bool resumable = false;
    // Set once the first job may have started: a failure before is a failure to start (2).
    bool jobs_may_run = false;
};

// Returns the exit status; throws sweep::usage_error for a refusal (nothing run), and
// std::exception for a failure.
int run(const options& o, run_state& state);

}  // namespace gasweep
