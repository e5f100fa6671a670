#pragma once
// The trajectories file: one line per experiment with the generations at which its best
// distance so far improved, written by gademo (GADEMO_TRAJECTORIES) and read by garesult.
//
//   # gademo trajectories 1
//   experiment<TAB>settings<TAB>outcome<TAB>generation<TAB>improvements
//   3<TAB>K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950<TAB>achieved<TAB>35<TAB>1:29.91501 20:2.29194
//
// experiment: the number of its pair in the results file, from 1. settings: the parameter
// text without its FOM. outcome: "achieved" or "missed". generation: the last generation
// evaluated (the one that reached the goal, or the first at or above the limit).
// improvements: space-separated GENERATION:PERCENT, one for every progress line whose
// distance is smaller in size than every earlier one of the experiment; PERCENT is the
// progress line's number as printed (per cent of the goal, 5 decimals), so that a console
// log gives the same file. The last generation has no progress line: an achieved
// experiment is within the tolerance there. Every line ends in LF.
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

inline constexpr std::string_view TRAJECTORY_FIRST_LINE = "# gademo trajectories 1";
inline constexpr std::string_view TRAJECTORY_COLUMNS = "experiment\tsettings\toutcome\tgeneration\timprovements";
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
