#pragma once
// The sweep folder: settings.tsv (the grid), jobs/NNNN/ (one folder per job, where gademo
// runs and leaves its results file) and joblog (GNU parallel's). garesult reads the
// folder as a whole: it finds every job's results file.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reading/job_results.hpp"
#include "reading/sweep_provenance.hpp"
#include "reading/trajectories.hpp"
#include "sweep/grid.hpp"

namespace sweep {

inline constexpr const char* kSettingsFile = "settings.tsv";
using reading::is_done;
using reading::job_results;
using reading::job_trajectories;
using reading::trajectories_done;
using reading::kJobsFolder;
inline constexpr const char* kJobLog = "joblog";
inline constexpr const char* kConsoleLog = "console.log";
inline constexpr const char* kTrajectoriesFile = reading::kTrajectoriesName;  // with --trajectories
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

// Creates the file new with the bytes, never through a link, without waiting for the
// disk: for what can be made again (a job's seeds, the experiments it keeps). Throws
// std::system_error, also when the name is taken.
void write_new_file(const std::filesystem::path& path, std::string_view bytes);

// The results of job `job` in the sweep folder, judged by the reader's rule (see
// reading/job_results.hpp) against the setting's experiments and settings text.
reading::job_results read_job_results(const std::filesystem::path& sweep, const std::string& job, const setting& s,
                                      bool keep = false);

// The parameter text of the setting as gademo writes it, up to " FOM:" (as garesult's
// settings_text takes it); none when gademo cannot run the setting.
std::optional<std::string> expected_settings_text(const setting& s);

// Makes the folder of a job that starts again hold only the experiments it keeps (its
// results file holding `kept`; console.log stays, trajectories.tsv is cut to those
// experiments), creating it when missing and
// replacing anything that is not a real folder.
void keep_experiments(const std::filesystem::path& folder, std::string_view kept);

// Adds the line of a run of gasweep to the folder's commands.tsv (reading/
// sweep_provenance.hpp), creating it with its header when there is none; never through a
// link. Throws std::system_error (the caller holds the folder's lock).
void record_command(const std::filesystem::path& folder, const reading::recorded_command& command);

// Empties the folder of a job that starts again (creating it when missing).
void empty_folder(const std::filesystem::path& folder);
// Creates the folder (and those above it) when missing, writable by its owner only.
void make_folder(const std::filesystem::path& folder);

// Refusals of a sweep folder (usage_error): one of another user, or that group or
// others may write (sticky or not: they could plant links at the names gasweep writes),
// and one inside the folder of another sweep (a folder above it holds settings.tsv and
// jobs/), whose resume would remove it.
void check_writers(const std::filesystem::path& folder);
void check_not_inside_sweep(const std::filesystem::path& folder);

// Creates the job log new and empty before parallel appends to it: the log of an earlier
// run (a regular file of the user's with one link) is removed first; anything else at its
// name is refused (usage_error). The caller holds the folder's lock.
void prepare_job_log(const std::filesystem::path& folder);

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

}  // namespace sweep
