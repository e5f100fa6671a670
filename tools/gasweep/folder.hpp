#pragma once
// The sweep folder: settings.tsv (the grid), jobs/NNNN/ (one folder per job, where gademo
// runs and leaves its results file) and joblog (GNU parallel's). garesult reads the
// folder as a whole: it finds every job's results file.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "gasweep/grid.hpp"

namespace gasweep {

inline constexpr const char* kSettingsFile = "settings.tsv";
inline constexpr const char* kJobsFolder = "jobs";
inline constexpr const char* kJobLog = "joblog";
inline constexpr const char* kConsoleLog = "console.log";
inline constexpr const char* kTrajectoriesFile = "trajectories.tsv";  // with --trajectories
inline constexpr const char* kSlurmScript = "sweep.sbatch";

// The folder name of job number `job` (from 1) of a sweep of `jobs`: four digits, more
// when the sweep has more than 9999 jobs, so that the names sort in job order.
std::string job_name(unsigned long long job, unsigned long long jobs);

// A header line "job\tK\tG\tE\tM\tC\tT\tI", then one line per job: its name and values.
std::string settings_text(const std::vector<setting>& settings);
// The settings of such a text; throws usage_error naming the line when it is not one.
std::vector<setting> parse_settings(std::string_view text);

// Replaces the file by the bytes, whole or not at all: written to a temporary name in
// the same folder, synced, then renamed over it. Throws std::system_error.
void replace_file(const std::filesystem::path& path, std::string_view bytes);

// What a job's folder holds of its results.
struct job_results {
    int experiments = 0;  // whole experiments (parameter and outcome record) from the start
    bool clean = false;   // nothing in the results file but those experiments (or no file)
};
// The results file of the folder, found as gademo finds it; none counts as empty. A
// results file that is not a regular file, or is longer than `experiments` pairs, is
// not read (nothing in it counts). Read under its shared lock, waiting as garesult does.
job_results read_job_results(const std::filesystem::path& folder, int experiments);

// Done: the results file holds exactly its I experiments and nothing else.
inline bool is_done(const job_results& r, int experiments) { return r.clean && r.experiments == experiments; }

// Empties the folder of a job that starts again (creating it when missing).
void empty_folder(const std::filesystem::path& folder);

// An exclusive lock on the sweep folder for the life of the object, inherited by the
// jobs, so that no second gasweep works on the folder while any of them runs.
class folder_lock {
public:
    explicit folder_lock(const std::filesystem::path& folder);  // throws usage_error when held
    ~folder_lock();
    folder_lock(const folder_lock&) = delete;
    folder_lock& operator=(const folder_lock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace gasweep
