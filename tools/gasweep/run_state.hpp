#pragma once
// How far a run of gasweep got, for the message when it fails.

namespace gasweep {

struct run_state {
    // Set once settings.tsv of the sweep exists: a start that fails after it leaves a
    // folder that --resume completes.
    bool resumable = false;
    // Set once the first job may have started: a failure before is a failure to start (2).
    bool jobs_may_run = false;
};

}  // namespace gasweep
