#pragma once
// What a sweep folder records of where its results came from: the base seed and the
// number of experiments (sweep.tsv), the grid (settings.tsv), each run of gasweep that
// worked on it (commands.tsv: when, which gasweep and which gademo, and its command line),
// and the gademo versions that its trajectories name (their program column). And which
// of the reader's arguments each file it read came from.
//
// commands.tsv: a header line "date\tgasweep\tgademo\tcommand", then one line per run of
// gasweep that ran or submitted jobs of the sweep, in the order they ran, each ending in
// LF: the time it started (UTC, 2027-01-03T13:07:44Z), "gasweep VERSION", the path of the
// gademo it ran on this machine (empty when the jobs ran elsewhere: on other machines or
// Slurm nodes), and its command line with each word as a POSIX shell would read it. A
// sweep made before gasweep kept it has none.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace reading {

inline constexpr const char* kCommandsName = "commands.tsv";
inline constexpr std::size_t kJobsLookedIn = 16;

struct recorded_command {
    std::string date, gasweep, gademo, command;
};

struct sweep_provenance {
    std::string folder;
    std::optional<std::uint32_t> seed;         // none in a sweep made before seeds were kept
    std::optional<std::uint64_t> experiments;  // the same
    std::size_t jobs = 0;
    // The values of K, G, E, M, C, T and I in the grid, each once, in the order of the jobs.
    std::array<std::vector<std::string>, 7> grid;
    std::vector<recorded_command> commands;
    // The gademo versions its trajectories name: the program of the first trajectory of
    // each of its first jobs (kJobsLookedIn) that kept any, each once.
    std::vector<std::string> gademo;
};

// The header line of commands.tsv, and one line of it: tabs and line ends within the
// fields become spaces, so that a line is always four fields.
// The time now as commands.tsv and the outputs' provenance write it (UTC, to the second).
std::string date_now();

std::string commands_header();
std::string commands_line(const recorded_command& c);

// The sweep folder that a results or trajectories file lies in (FOLDER/jobs/NNNN/FILE,
// FOLDER holding settings.tsv); empty when the file lies in no sweep.
std::string sweep_folder_of(const std::string& path);

// What the folder records; what it does not (a file missing, cut or of another form)
// stays unknown.
sweep_provenance read_sweep_provenance(const std::string& folder);

// How many of `files` each argument gave: a file counts for the first argument that is
// the file itself or a directory it lies below (as the search found it).
std::vector<std::size_t> files_per_input(const std::vector<std::string>& arguments,
                                         const std::vector<std::string>& files);

}  // namespace reading
