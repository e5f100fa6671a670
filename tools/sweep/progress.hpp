#pragma once
// How far a running sweep is, in experiments, with an estimate of the time left: one
// line on standard error, redrawn in place about once a second, only when that is a
// terminal. It counts cheaply: the job log for the jobs that have ended, and the size
// of the results file of the few jobs that run next.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sweep {

struct progress_job {
    std::string name;      // the job folder's name
    int kept = 0;          // experiments its results file held before this run
    int remaining = 0;     // experiments this run adds
};

class progress_line {
public:
    // `done_before`: experiments of the whole sweep done before this run; `total`: all.
    progress_line(std::filesystem::path folder, std::vector<progress_job> jobs, std::uint64_t done_before,
                  std::uint64_t total, std::size_t running);
    void update();  // redraws the line at most once a second; skipped while the terminal cannot take it
    void clear();   // removes the line (before the final report)
    // Words said before the count ("gasweep: LABEL: 120 of 300 ..."), such as a race's round.
    void label(std::string text) { label_ = std::move(text); }

    // The text of the line, e.g. "gasweep: 120 of 300 experiments done (40 %), about 2 min left".
    static std::string text(std::uint64_t done, std::uint64_t total, double seconds, std::uint64_t done_in_run);

private:
    void read_job_log();
    std::uint64_t running_experiments() const;

    std::filesystem::path folder_;
    std::vector<progress_job> jobs_;
    std::vector<bool> ended_;
    std::uint64_t done_before_, total_, ended_experiments_ = 0;
    std::size_t running_, first_unended_ = 0;
    long long log_offset_ = 0;
    std::string partial_line_, label_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now(), drawn_{};
    bool shown_ = false;
};

// "45 s", "3 min", "2 h 05 min".
std::string duration_text(double seconds);

}  // namespace sweep
