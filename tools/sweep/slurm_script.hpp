#pragma once
// The Slurm array job of a sweep: one task per job, each reading its line of
// settings.tsv by SLURM_ARRAY_TASK_ID and running gademo in the job's folder.
#include <optional>
#include <string>
#include <vector>

namespace sweep {

// The --array value: the job numbers as ranges ("1-4", "2,5-7"), then "%J" when at
// most J tasks may run at once.
std::string array_indices(const std::vector<unsigned long long>& jobs, std::optional<int> at_once);

// The script for a sweep of `jobs` jobs; it runs from the sweep folder (sbatch --chdir).
std::string slurm_script(const std::vector<unsigned long long>& to_run, unsigned long long jobs,
                         std::optional<int> at_once, bool keep_logs, bool trajectories = false);

}  // namespace sweep
