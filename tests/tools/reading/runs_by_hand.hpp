#pragma once
// Runs and trajectories written by hand for the tests of the reader's rooms.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "reading/record_texts.hpp"
#include "reading/trajectories.hpp"

namespace tools_test {

// The two header lines of a trajectories file of the first version.
inline const std::string kTrajectoriesHeader =
    "# gademo trajectories 1\nexperiment\tsettings\toutcome\tgeneration\timprovements\n";

// One experiment of a setting (a parameter text without its FOM): reached in
// `generation`, or missed and stopped there.
reading::experiment experiment_of(const std::string& settings, bool achieved, const std::string& generation,
                                  const std::string& fom = "   1.000");

// The settings text gademo writes for K, G, E and M (C 0.5, T 0.95).
std::string setting_text(int k, const char* goal = "3.14159000", int e = 100, const char* m = "0.900");

// What a trajectories file gives, read in pieces of `piece` bytes.
struct scanned_trajectories {
    std::vector<reading::trajectory> runs;
    std::vector<std::pair<long long, std::string>> problems;  // line, message
};
scanned_trajectories scan_trajectories(const std::string& bytes, std::size_t piece = 7);

// A handler that keeps what a reader gives it.
struct trajectory_keeper : reading::trajectory_handler {
    scanned_trajectories found;
    void on_trajectory(const reading::trajectory& t) override { found.runs.push_back(t); }
    void on_problem(long long line, const std::string& message) override { found.problems.emplace_back(line, message); }
};

}  // namespace tools_test
