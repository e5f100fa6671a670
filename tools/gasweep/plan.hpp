#pragma once
// What a run of gasweep works on: the sweep folder and its grid, the jobs to run and the
// experiments each keeps, and their seeds.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gasweep/options.hpp"
#include "sweep/folder.hpp"
#include "sweep/grid.hpp"
#include "sweep/seeds.hpp"

namespace gasweep {

// What makes a job done, beyond the results its folder holds.
struct done_rule {
    // Its trajectories tell of each of its experiments once.
    bool trajectories = false;
    // And, where the sweep records its seeds, they record the seed the sweep gave each
    // experiment and the program it expects (sweep.tsv; any program when none).
    std::optional<sweep::sweep_record> record;
    sweep::stream_layout layout;
    // The gademo that ran here, to name in a message (empty when not known).
    std::string binary;
};

// A job of this run: its number (from 1), the experiments its folder keeps, and those of
// them whose trajectories are made again (from 1).
struct job_to_run {
    unsigned long long job = 0;
    int kept = 0;
    std::vector<int> remake;
    bool rewrite = false;  // its trajectories file is written again (lines that do not count go)
};

// A path as messages show it (sweep::printable).
std::string shown(const std::filesystem::path& p);

// The setting as "K=10 G=3.14159 ... I=3", for messages.
std::string describe(const sweep::setting& s);

// The setting's I.
int experiments_of(const sweep::setting& s);

// The bytes of a file of the sweep folder; throws sweep::usage_error when it cannot be read.
std::string read_whole(const std::filesystem::path& p);

// The grid to work on: the command line's, or with --resume the one the folder holds
// (which the command line, when it names any parameter, must repeat).
std::vector<sweep::setting> settings_to_use(const options& o, bool holds_sweep);

// Whether the folder holds a sweep; refuses one that holds results of something else,
// or that another gasweep works on (unless this one holds the lock).
bool check_folder(const options& o, bool locked = false);

// The folder of job `job` (from 1) of a sweep of `jobs`.
std::filesystem::path job_folder(const options& o, unsigned long long job, std::size_t jobs);

// The jobs to run: all of a new sweep; with --resume those whose folder does not hold
// their I experiments, each keeping the whole experiments it holds, and with
// `trajectories` those whose trajectories do not tell of each of them once (whose
// experiments without a line are run again to make it); a job whose trajectories tell of
// another origin than the sweep gave starts again from its first experiment.
std::vector<job_to_run> jobs_to_run(const options& o, const std::vector<sweep::setting>& settings, bool holds_sweep,
                                    const done_rule& rule);

// Job `j` of a sweep folder as jobs_to_run gives it; nothing when it is done.
std::optional<job_to_run> job_to_resume(const options& o, const std::vector<sweep::setting>& settings,
                                        unsigned long long j, const done_rule& rule);

// Trajectories are kept with --trajectories, and in a sweep resumed when any of its jobs
// kept them (gademo makes the file as it starts).
bool wants_trajectories(const options& o, bool holds_sweep, std::size_t jobs);

// The done rule of a sweep or a race on `grid`: it keeps trajectories when it was made to
// (every new one is), and they are part of the rule where its seeds are known to make them
// again; `trajectories` receives whether it keeps them.
done_rule done_rule_of(const options& o, bool holds_sweep, const std::vector<sweep::setting>& grid,
                       const std::optional<sweep::sweep_record>& record, bool& trajectories);

// Whether a job is done by the rule: its results, its trajectories, and where they came
// from; `other_origin` receives why the trajectories tell of another origin, if they do.
bool job_done(const options& o, const std::vector<sweep::setting>& settings, unsigned long long job,
              const done_rule& rule, sweep::job_results* results = nullptr, sweep::job_trajectories* lines = nullptr,
              std::string* other_origin = nullptr);

// The job numbers of the jobs to run.
std::vector<unsigned long long> numbers_of(const std::vector<job_to_run>& jobs);

// The sweep-wide number (from 0) of each job's first experiment.
std::vector<std::uint64_t> first_experiments(const std::vector<sweep::setting>& settings);

// The seeds of a job's experiments from `from` (0: all of them), comma-separated.
std::string seed_list(const std::optional<sweep::sweep_record>& record, const sweep::stream_layout& layout,
                      unsigned long long job, int from);

// The record of the seeds: the folder's, checked against its settings.tsv; for a new
// sweep the one --seed or the clock gives. A sweep made before seeds were recorded has
// none, and its jobs seed from the clock.
std::optional<sweep::sweep_record> seeds_to_use(const options& o, const std::vector<sweep::setting>& settings,
                                                bool holds_sweep);

// The seeds.tsv of job `job`.
std::string job_seeds_text(const sweep::sweep_record& record, const sweep::stream_layout& layout,
                           unsigned long long job);

}  // namespace gasweep
