#pragma once
// What a job folder of a sweep holds of its results, and the rule by which a job is done:
// its results file holds exactly its experiments, each a pair of records the reader takes
// without a complaint, of the job's own setting, and nothing else.
#include <filesystem>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace reading {

// The folder of a sweep that holds one folder per job.
inline constexpr const char* kJobsFolder = "jobs";

struct job_results {
    // Whole experiments (parameter and outcome record) from the start of the results
    // file, each record valid by the reader's rules and of the job's own setting.
    int experiments = 0;
    bool clean = false;   // nothing in the results file but those experiments (or no file)
    std::string trouble;  // why the file counts for nothing or only in part, when it does
    std::string kept;     // with `keep`: the bytes of those experiments
};

// The results file of `job` (its folder's name) in the sweep folder, found as gademo finds
// it; none counts as empty. Only a regular file with one link, reached without a symbolic
// link from the sweep folder (jobs/, the job's folder, the file), counts; one longer than
// the job's `experiments` counts for nothing. `settings` is the settings text its records
// must hold (any one setting when empty). Read under its shared lock, waiting as the
// reader does; a wait is told as "PROGRAM: FILE is locked ...", the file's path as `shown`
// writes it.
job_results read_job_results(const std::filesystem::path& sweep, const std::string& job, int experiments,
                             const std::optional<std::string>& settings, bool keep, const char* program,
                             const std::function<std::string(const std::string&)>& shown);

// Done: the results file holds exactly its experiments and nothing else.
inline bool is_done(const job_results& r, int experiments) { return r.clean && r.experiments == experiments; }

// What a job folder holds of its trajectories (trajectories.tsv), against the whole
// experiments at the start of its results file (job_results::kept), by the pairing rule
// of reading/trajectory_pairing.hpp.
struct job_trajectories {
    bool file = false;             // a regular file with one link, reached without a symbolic link
    std::string header;            // its two header lines, when they are a version's
    std::vector<std::string> lines;  // per experiment of the results (n - 1): its counted line, or ""
    std::vector<int> missing;      // the experiments (from 1) without a counted line
    std::size_t uncounted = 0;     // lines not counted: malformed, orphans, repeats, others'
    std::string trouble;           // why the file counts for nothing, when it does
    // Per experiment of the results (n - 1), what its counted line records of where it
    // came from: its seed and the program that ran it (neither in a line of the first
    // version, nor for an experiment without a counted line).
    std::vector<std::optional<std::uint32_t>> seeds;
    std::vector<std::string> programs;
};

// The trajectories of job `job` in the sweep folder; none (file false) when it has none.
// `results` must have been read with `keep`.
job_trajectories read_job_trajectories(const std::filesystem::path& sweep, const std::string& job,
                                       const job_results& results);

// A job of a sweep that keeps trajectories is done when, besides its results, its
// trajectories tell of each of its experiments once, and of nothing else.
inline bool trajectories_done(const job_trajectories& t) {
    return t.file && t.missing.empty() && t.uncounted == 0;
}

// Why the job's trajectories tell of another origin than the sweep gave its experiments,
// or "" when they do not: an experiment whose line records a seed other than its own in
// `seeds` (per experiment, from 1), or a program other than `program` (when not empty; a
// line of the first version records none). Only counted lines are judged.
std::string other_origin(const job_trajectories& t, const std::vector<std::uint32_t>& seeds,
                         const std::string& program);

}  // namespace reading
