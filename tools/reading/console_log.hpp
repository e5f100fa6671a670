#pragma once
// Captured console logs of gademo (its output as `tee` or --keep-logs keep it): the
// progress lines of each experiment, as the distance to the goal per generation.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace reading {

struct progress_point {
    std::int64_t generation = 0;
    double percent = 0.0;  // distance to the goal as a percentage of the goal, as printed
};

// The progress lines of one experiment, in log order. An experiment that repeats an
// earlier one (they started in the same hundredth of a second) keeps no points of its
// own: `same_as` names the first one (kOwn for the others).
struct convergence_curve {
    std::vector<progress_point> points;
    static constexpr std::size_t kOwn = static_cast<std::size_t>(-1);
    std::size_t same_as = kOwn;
};

// Reads a log line by line, in pieces of any size: a "Maximum # of generations" line
// starts an experiment (it may follow prompts on the same line); each "Within ...% of
// goal condition in generation N" line adds a point. Progress lines before the first
// such line form an experiment of their own. Any other line is ignored; a line longer
// than 64 KiB is read by its first 64 KiB only.
class log_reader {
public:
    void feed(std::string_view bytes);
    std::vector<convergence_curve> finish();

private:
    void take_line(std::string_view line);
    void close_curve();
    std::string line_;
    bool line_overlong_ = false;
    std::vector<convergence_curve> curves_;
    bool open_ = false;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> by_hash_;
};

std::vector<convergence_curve> extract_curves(std::string_view log);

}  // namespace reading
