#pragma once
// What a job folder of a sweep holds of its results, and the rule by which a job is done:
// its results file holds exactly its experiments, each a pair of records the reader takes
// without a complaint, of the job's own setting, and nothing else.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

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

}  // namespace reading
