#pragma once
// A race (gasweep --race): rounds of runs over a grid, each judged by the verdict on the
// ert (statistics/race.hpp), until one setting is left, the settings left are within the
// ratio given of the best, or each has its most runs. Its rounds and state follow from
// the files of its folder alone (race-rules.tsv, race.tsv and the jobs' results), so that
// a race killed at any moment and resumed ends with the files of one never stopped.
#include "gasweep/options.hpp"
#include "gasweep/run_state.hpp"

namespace gasweep {

// A whole run of gasweep on a race: started, resumed, checked (--status) or shown
// (--dry-run), its rounds run here, on the machines of --sshloginfile or as Slurm array
// jobs (--slurm). Returns the exit status; throws as run does.
int run_race(const options& o, run_state& state);

}  // namespace gasweep
