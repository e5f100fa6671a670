#pragma once
// The start of a run: the dry run's list, and the sweep folder made ready for the jobs.
#include <filesystem>
#include <optional>
#include <vector>

#include "gasweep/options.hpp"
#include "gasweep/plan.hpp"
#include "sweep/grid.hpp"
#include "sweep/seeds.hpp"

namespace gasweep {

// A job's line of the dry run: its folder and its gademo command with its seeds.
void print_job_command(const std::vector<sweep::setting>& settings, const job_to_run& j,
                       const std::optional<sweep::sweep_record>& record, const sweep::stream_layout& layout,
                       bool trajectories);

// --dry-run: each job's command line with its seeds, and how many of the sweep's jobs would run.
void print_dry_run(const options& o, const std::vector<sweep::setting>& settings, const std::vector<job_to_run>& jobs,
                   const std::optional<sweep::sweep_record>& record, bool trajectories);

// Creates the folder of a new sweep with its settings and seeds, or makes the folders
// of the jobs that start again hold only the experiments they keep; each job to run
// gets its seeds.tsv.
// sweep.tsv and then settings.tsv come first, whole or not at all: without settings.tsv
// the folder holds nothing (and a folder made for the sweep is removed again), with it
// --resume completes it. A stop signal ends the start between two job folders (status
// 128 + its number).
struct stopped_while_starting {
    int signal;
};

// `resumable` is set once settings.tsv exists.
//
// With `remake` (the gademo to run here), a job whose trajectories do not tell of each
// of the experiments it keeps gets them made again first (sweep/remake.hpp); a job that
// does not reproduce its stored results is said on standard error and left as it is,
// and a job with nothing more to run leaves `jobs`. Without it (a Slurm array) such a
// job is said to need a local resume. Returns the jobs whose trajectories were not made.
std::size_t prepare_folder(const options& o, const std::vector<sweep::setting>& settings,
                           std::vector<job_to_run>& jobs, bool holds_sweep, bool made_folder,
                           const std::optional<sweep::sweep_record>& record, bool& resumable,
                           const std::filesystem::path* remake);

// The run's line in commands.tsv: when it started, which gasweep, which gademo (its path,
// when the jobs run here; the trajectories name its version) and its command line.
void record_run(const options& o, const std::string& started, const std::string& gademo);

}  // namespace gasweep
