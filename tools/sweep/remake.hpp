#pragma once
// Trajectories made again for experiments a job already holds: gademo runs them once more
// on this machine, from their seeds, in a scratch folder of its own, and must write the
// stored pairs byte for byte (a free test that the program reproduces its runs); only
// then do their lines join the job's trajectories file.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "reading/job_results.hpp"
#include "sweep/grid.hpp"

namespace sweep {

struct remake_request {
    std::filesystem::path gademo;
    setting values;                     // the job's (its I is not used)
    std::vector<int> experiments;       // to run again, from 1, ascending
    std::vector<std::uint32_t> seeds;   // theirs
    std::string stored;                 // the job's whole experiments (job_results::kept)
    const reading::job_trajectories* now = nullptr;  // what the job holds of its trajectories
};

struct remake_outcome {
    bool made = false;       // `text` is the job's trajectories file
    std::string text;
    std::string why;         // when not made: what went wrong, for "job NNNN (...) ..."
    int stopped_by = 0;      // a stop signal that ended the run
};

// The job's trajectories file: its header, then one line per experiment of `stored` in
// order, the lines it holds that count and those made again. Runs nothing when no
// experiment is to run again (the file then only loses the lines that do not count).
remake_outcome remake_trajectories(const remake_request& r);

}  // namespace sweep
