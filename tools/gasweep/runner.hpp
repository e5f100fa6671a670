#pragma once
// Hands the jobs to GNU parallel and reads back how each one ended. gasweep itself does
// not schedule, retry or distribute: parallel starts the jobs (at least a hundredth of
// a second apart, so that no two read the same clock) and keeps its job log.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gasweep/grid.hpp"

namespace gasweep {

// An executable of that name on PATH (or the name itself when it holds a slash).
std::optional<std::filesystem::path> find_program(const std::string& name);

// The gademo that local jobs run: $GASWEEP_GADEMO, else the gademo beside this
// executable, else gademo on PATH. Throws usage_error when there is none.
std::filesystem::path local_gademo();

// parallel on PATH. Throws usage_error naming the package when there is none.
std::filesystem::path gnu_parallel();
// Whether that parallel says it is GNU parallel (asked only when it failed at once: the
// question costs as much as starting parallel).
bool is_gnu_parallel(const std::filesystem::path& parallel);

struct run_request {
    std::filesystem::path folder;            // the sweep folder
    std::vector<unsigned long long> jobs;    // the job numbers (from 1) to run
    std::vector<setting> settings;           // of the whole sweep
    std::optional<int> slots;                // -j
    std::optional<std::filesystem::path> sshloginfile;
    bool keep_logs = false;
    bool trajectories = false;               // GADEMO_TRAJECTORIES for every job
    bool progress_bar = false;
    std::filesystem::path parallel;
    std::filesystem::path gademo;            // for the jobs on this machine
};

// How a job of the run ended, from the job log.
struct job_end {
    bool started = false;
    int exit_status = 0;
    int signal = 0;
};

struct run_outcome {
    std::vector<job_end> ends;  // one per entry of run_request::jobs
    int parallel_status = 0;    // the wait status of parallel
    int interrupted_by = 0;     // a signal that asked gasweep to stop, 0 if none
};

// The command line that parallel runs for each job, its values filled in by parallel,
// which quotes them for the shell.
std::string job_command(bool distributed, bool keep_logs, bool trajectories = false);
// parallel's arguments (after the program name).
std::vector<std::string> parallel_arguments(const run_request& r);

// Runs parallel over the jobs in the sweep folder and waits for it. SIGINT, SIGTERM and
// SIGHUP given to gasweep reach parallel, which stops the jobs; the outcome says which
// jobs ended how. Throws std::system_error when parallel cannot be started.
run_outcome run_jobs(const run_request& r);

}  // namespace gasweep
