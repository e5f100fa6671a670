#pragma once
// A round of a race on Slurm: its jobs as one array job, submitted with sbatch and waited
// for by asking squeue, whose answer comes at once (sbatch --wait polls slowly). The
// array's id is kept in the sweep folder while it may run, so that a driver killed
// meanwhile is followed by one that waits for the same array instead of submitting the
// round again.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sweep {

inline constexpr const char* kRaceRoundJobs = "race-round.jobs";   // the array's job numbers
inline constexpr const char* kRaceRoundArray = "race-round.slurm";  // its id, while it may run

// What a command printed (standard output and error together) and its wait status.
struct command_output {
    int wait_status = 0;
    std::string text;
};

// Runs a program with its standard input /dev/null and captures its output. Throws
// std::system_error when it cannot be started.
command_output capture_output(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// Submits the script (in the sweep folder, which is the tasks' working folder) under the
// job name and returns the array's id. Throws usage_error with sbatch's answer when it
// refuses.
std::string submit_array(const std::filesystem::path& sbatch, const std::filesystem::path& folder,
                         const std::string& script, const std::string& name);

// Whether squeue still lists the job; none when squeue cannot tell (the controller does
// not answer).
std::optional<bool> array_queued(const std::filesystem::path& squeue, const std::string& id);

// Waits until squeue no longer lists the job, asking about once a second and calling
// `on_tick` between; a stop signal (sweep/runner.hpp) cancels the array with scancel and
// is returned, 0 otherwise. Throws usage_error when squeue has not answered for ten minutes.
int wait_for_array(const std::filesystem::path& squeue, const std::filesystem::path& scancel, const std::string& id,
                   const std::function<void()>& on_tick);

}  // namespace sweep
