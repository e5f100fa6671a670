#pragma once
// Hands the jobs to GNU parallel and reads back how each one ended. gasweep itself does
// not schedule, retry or distribute: parallel starts the jobs and keeps its job log.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sweep/grid.hpp"

namespace sweep {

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

// Throws usage_error when a value is too long for the command line that parallel builds
// for a job. parallel refuses lines above about 62 KiB (less with a large environment),
// counting a ' as the five bytes of its quoted form: a value may take kLongestValue bytes
// so counted, which leaves room for all seven and the command.
inline constexpr std::size_t kLongestValue = 4096;
void check_value_lengths(const std::vector<setting>& settings);

struct run_request {
    std::filesystem::path folder;            // the sweep folder
    std::vector<unsigned long long> jobs;    // the job numbers (from 1) to run
    std::vector<setting> settings;           // of the whole sweep
    std::optional<int> slots;                // -j
    std::optional<std::filesystem::path> sshloginfile;
    // Per entry of `jobs`: the experiments to run (the job's I less those it keeps), and
    // their seeds for GADEMO_SEEDS, comma-separated (all empty: gademo seeds from the clock).
    std::vector<int> remaining;
    std::vector<std::string> seeds;
    bool keep_logs = false;
    bool trajectories = false;               // GADEMO_TRAJECTORIES for every job
    std::function<void()> on_tick;           // about once a second while the jobs run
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
std::string job_command(bool distributed, bool keep_logs, bool seeded = false, bool trajectories = false);
// parallel's arguments (after the program name).
std::vector<std::string> parallel_arguments(const run_request& r);

// The signals that ask gasweep to stop (SIGINT, SIGTERM, SIGHUP, SIGQUIT) are held from
// here on: those not ignored at this call are taken when gasweep is ready for them, and
// those ignored stay ignored for the whole sweep, parallel and the jobs included. Also
// ignores SIGXFSZ, so that a write past a file size limit fails with an error gasweep
// reports (parallel gets it as it was). Call it before anything is written.
void hold_stop_signals();
// A stop signal that arrived and was not ignored (taken now), 0 when none did.
int stop_requested();

// Runs one program on this machine in `folder`, its standard input and output
// /dev/null, standard error gasweep's, with `set` added to the environment, and waits
// for it. A stop signal that was not ignored stops it (SIGTERM) and is given back in
// `stopped_by`. Throws std::system_error when it cannot be started.
struct program_end {
    int wait_status = 0;
    int stopped_by = 0;
};
program_end run_here(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& folder,
                     const std::vector<std::pair<std::string, std::string>>& set);

// Runs parallel over the jobs in the sweep folder and waits for it and for every process
// it started. parallel runs in a process group of its own, so that only gasweep hears
// the terminal; a stop signal that was not ignored is passed on to parallel, which
// stops the jobs. A job left behind when parallel ends (one that was starting as it was
// told to stop) is a child of gasweep's and is stopped, so that gasweep ends last. The
// outcome says which jobs ended how. Throws std::system_error when parallel cannot be
// started, usage_error when too few descriptors are free for it.
run_outcome run_jobs(const run_request& r);

}  // namespace sweep
