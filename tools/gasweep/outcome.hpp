#pragma once
// The end of a run: what each job's folder holds, the jobs that are not done and why, and
// the exit status.
#include <vector>

#include "gasweep/options.hpp"
#include "gasweep/plan.hpp"
#include "sweep/grid.hpp"
#include "sweep/runner.hpp"

namespace gasweep {

// Reports the jobs of this run (`ran`) that are not done and gives the exit status.
// Without an outcome (--status, --slurm with nothing to run) every job not done is
// reported, with the counts of --status.
// A job is done by the rule (plan.hpp).
// Says on standard error how each job of this run (`ran`, in the order of the outcome)
// that is not done ended; returns how many are not done.
std::size_t report_jobs_not_done(const options& o, const std::vector<sweep::setting>& settings,
                                 const std::vector<unsigned long long>& ran, const sweep::run_outcome& outcome,
                                 const done_rule& rule);

int finish(const options& o, const std::vector<sweep::setting>& settings, const std::vector<unsigned long long>& ran,
           const sweep::run_outcome* outcome, const done_rule& rule);

}  // namespace gasweep
