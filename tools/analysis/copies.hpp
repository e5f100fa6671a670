#pragma once
// Runs that are copies of others, not independent runs, found three ways:
//
// - runs of one setting with the same recorded seed (a sweep's seeds.tsv);
// - runs of one setting whose trajectories are the same line (but for its number) and
//   print at least two distances: independent runs do not print the same two 5-decimal
//   distances at the same generations, while a run that reaches the goal in its first
//   or second generation prints the same records and line whatever its seed, and is
//   never taken for a copy;
// - a results file whose experiments are its first ones repeated, in order, when
//   independent runs with the file's own mix of experiments would repeat them with a
//   chance below kCopyChance (so a file whose runs all ended alike, all missed or all
//   reached the goal in generation 1, is never taken for copies).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace analysis {

// The settings whose runs repeat each other, and how many runs are such repeats.
struct copied_setting {
    std::string settings;
    std::size_t copies = 0;             // of another run's seed
    std::size_t trajectory_copies = 0;  // of another run's trajectory
};

// Collects the recorded seeds and the trajectories' fingerprints of each setting.
class copy_finder {
public:
    void add(std::string_view settings_text, const std::optional<std::uint32_t>& seed);
    // A run's trajectory with at least two distances, by a fingerprint of its line.
    void add_trajectory(std::string_view settings_text, std::uint64_t fingerprint);
    // The settings with copies, in the order the settings were first seen.
    std::vector<copied_setting> copies();

private:
    struct marks {
        std::string settings;
        std::vector<std::uint32_t> seeds;
        std::vector<std::uint64_t> trajectories;
    };
    marks& of(std::string_view settings_text);
    std::map<std::string, std::size_t, std::less<>> index_;
    std::vector<marks> marks_;
};

// Below this chance a repeated sequence of experiments is taken for copies.
inline constexpr double kCopyChance = 1e-9;

// A file's experiments as `copies` copies of its first `block`.
struct repeated_sequence {
    std::uint64_t copies = 0, block = 0;
};

// The experiments of a file, by a fingerprint of each pair of records, as the shortest
// block they repeat whole, when that is a copy by the rule above; none otherwise.
std::optional<repeated_sequence> repeated_experiments(const std::vector<std::uint64_t>& pairs);

}  // namespace analysis
