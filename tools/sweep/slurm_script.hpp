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

// An array whose tasks are listed (see slurm_script) writes what its tasks say before
// they know their job to this log in the sweep folder.
inline constexpr const char* kRaceRoundLog = "race-round.log";

// The script for a sweep of `jobs` jobs; it runs from the sweep folder (sbatch --chdir).
// With `task_list`, the name of a file in the sweep folder that lists the job numbers of
// `to_run` one a line, task N runs the job on line N of it instead of job N, so that the
// array's indices stay within 1..to_run.size() however large the job numbers are
// (clusters limit the highest index, MaxArraySize).
std::string slurm_script(const std::vector<unsigned long long>& to_run, unsigned long long jobs,
                         std::optional<int> at_once, bool keep_logs, bool trajectories = false,
                         const char* task_list = nullptr);

}  // namespace sweep
