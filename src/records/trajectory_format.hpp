#pragma once
// The trajectories file: one line per experiment with the generations at which its best
// distance so far improved, written by gademo (GADEMO_TRAJECTORIES) and read by garesult.
//
//   # gademo trajectories 2
//   experiment<TAB>settings<TAB>outcome<TAB>generation<TAB>improvements<TAB>seed<TAB>program
//   3<TAB>K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950<TAB>achieved<TAB>35<TAB>1:29.91501 20:2.29194<TAB>203557387<TAB>gademo 1.0.0
//
// experiment: the number of its pair in the results file, from 1. settings: the parameter
// text without its FOM. outcome: "achieved" or "missed". generation: the last generation
// evaluated (the one that reached the goal, or the first at or above the limit).
// improvements: space-separated GENERATION:PERCENT, one for every progress line whose
// distance is smaller in size than every earlier one of the experiment; PERCENT is the
// progress line's number as printed (per cent of the goal, 5 decimals), so that a console
// log gives the same first five columns. The last generation has no progress line: an
// achieved experiment is within the tolerance there. seed: the seed the experiment
// started from (its GADEMO_SEEDS item, or the seed of its clock reading), decimal
// 0..4294967295, so that GADEMO_SEEDS=seed runs it again. program: what "gademo --version"
// prints, of the program that ran it. Every line ends in LF.
//
// Version 1 has the first five columns only: it is still read, and a file of version 1
// is appended to in its own version, so that a file never mixes the two. The experiment
// numbers of one file are those of one results file; a line whose number has no pair
// there (its pair never written: a kill between the two writes) is the file's last line,
// and the next experiment's line is written over it.
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

inline constexpr std::string_view TRAJECTORY_FIRST_LINE = "# gademo trajectories 2";
inline constexpr std::string_view TRAJECTORY_COLUMNS =
    "experiment\tsettings\toutcome\tgeneration\timprovements\tseed\tprogram";
inline constexpr std::string_view TRAJECTORY_FIRST_LINE_1 = "# gademo trajectories 1";
inline constexpr std::string_view TRAJECTORY_COLUMNS_1 = "experiment\tsettings\toutcome\tgeneration\timprovements";
inline constexpr std::string_view TRAJECTORY_ACHIEVED = "achieved";
inline constexpr std::string_view TRAJECTORY_MISSED = "missed";

// The number of a progress line as printed (padding removed); NaN when it is not one.
inline double trajectory_percent(std::string_view printed) {
    while (!printed.empty() && printed.front() == ' ') printed.remove_prefix(1);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(printed.data(), printed.data() + printed.size(), value);
    if (ec != std::errc() || end != printed.data() + printed.size()) return std::nan("");
    return value;
}

// The best distance so far, by the size of the printed percentage (a negative goal
// prints negative ones). A percentage that is not a number never improves on a number.
class trajectory_best {
public:
    // Whether the percentage improves on every earlier one; it becomes the best if so.
    bool improves(double percent) {
        const double size = std::fabs(percent);
        const bool better = !any_ || (std::isnan(best_) ? !std::isnan(size) : size < best_);
        if (better) {
            best_ = size;
            any_ = true;
        }
        return better;
    }
    void reset() { any_ = false; }

private:
    bool any_ = false;
    double best_ = 0.0;
};
