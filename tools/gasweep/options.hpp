#pragma once
// gasweep's command line: what it asks for, read and checked.
#include <optional>
#include <string>
#include <vector>

namespace gasweep {

// Exit statuses.
inline constexpr int kNotDone = 1;   // a job failed or did not run
inline constexpr int kTrouble = 2;   // bad command line or folder, nothing run

struct options {
    std::vector<std::string> arguments;  // the command line after the program's name, as given
    std::vector<std::string> parameters;
    std::string out = "sweep";
    std::optional<int> jobs;
    std::optional<std::string> sshloginfile;
    std::optional<std::string> seed;
    std::optional<unsigned long long> runs;
    std::optional<std::string> runs_text, jobs_text;  // as typed, read into runs and jobs
    // --race: rounds that drop the settings told apart as dearer than the best.
    bool race = false;
    std::optional<std::string> within;           // as typed: the ratio within which a race ends
    std::optional<std::string> max_runs_text;    // as typed, read into max_runs
    std::optional<unsigned long long> max_runs;  // a race's most runs per setting
    bool resume = false, slurm = false, dry_run = false, keep_logs = false, yes = false, collect = false;
    bool trajectories = false;
    bool local = false;  // --local: resume a Slurm sweep on this machine
};

// Reads the command line into `o`. Returns -1 when gasweep is to go on, else the exit
// status: 0 after --help or --version, kTrouble after a refusal (said on standard error).
int parse_command_line(int argc, char** argv, options& o);

}  // namespace gasweep
