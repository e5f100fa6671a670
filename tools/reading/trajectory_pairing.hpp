#pragma once
// The one rule that pairs the lines of a trajectories file with the experiments of the
// results file beside it (in the same folder, found by the program's name rule). gademo
// numbers a line by its pair's place in the results file and writes it just before the
// pair, so a kill between the two leaves a line without its pair (an orphan), and a
// gademo that wrote no line over it then gave the next experiment the same number.
//
// A line is counted when its number is that of a pair of the results file, no other line
// of the file has that number, and it tells of that pair: the same settings, the same
// outcome, and for a success the same generation. Anything else is never counted. Beside
// no results file (a file made by hand or from a console log, elsewhere), only the rule
// of one line per number holds.
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "reading/results_file.hpp"
#include "reading/trajectories.hpp"

namespace reading {

// The key of a setting shared by results and trajectories: the settings text as a record
// holds it (cut, as gademo's record is, at 80 characters).
std::string trajectory_key(std::string_view settings);

// The number a trajectory line of an experiment has: its pair's place in the results file
// (from 1); none for a pair not at its place (after a damaged record).
std::optional<long long> experiment_number(const experiment& e);

// What a trajectory line is checked against: one experiment of the results file.
struct paired_record {
    std::uint32_t setting = 0;    // its settings key, by its index in beside_results::settings
    bool present = false;         // a pair at this place of the file
    bool achieved = false;
    std::int64_t generation = 0;  // the generation it reached the goal in (a success)
};

// A results file as trajectories are checked against it: its experiments by number
// (from 1; a pair not at its place, after a damaged record, has none), and the runs of
// each setting key (every experiment the reader takes, as the summary counts them).
struct beside_results {
    std::string path;
    std::vector<paired_record> by_number;
    std::vector<std::string> settings;
    std::unordered_map<std::string, std::uint32_t> index;
    std::unordered_map<std::string, std::uint64_t> runs;
    // Takes the file's next experiment, as the reader gives it.
    void add(const experiment& e);
};

// The results file beside a trajectories file, in its folder by the program's name
// rule; "" when there is none.
std::string results_beside(const std::string& trajectories_path);

// Reads a results file into `found`; false after reporting why when it cannot be read.
bool read_paired_results(const std::string& results_path, beside_results& found, const trouble_reporter& report,
                         std::ostream& waiting);

enum class pairing { counted, no_pair, repeated, disagrees };

// The last part of the rule, for the one line of an experiment's number: counted when it
// tells of the experiment (its settings, its outcome, for a success its generation),
// else disagrees.
pairing judge_line_of(const trajectory& t, const experiment& e);

class trajectory_pairer {
public:
    // `results` null: no results file beside the trajectories.
    explicit trajectory_pairer(const beside_results* results) : results_(results) {}
    // First pass: every line's number.
    void count(long long number) { ++seen_[number]; }
    pairing judge(const trajectory& t) const;

private:
    const beside_results* results_;
    std::unordered_map<long long, unsigned> seen_;
};

// Why a line is not counted, for a message after "line N: ".
std::string pairing_message(pairing p, const trajectory& t, const beside_results* results);
// The same, naming the results file by its path ("" when there is none).
std::string pairing_message(pairing p, const trajectory& t, const std::string& results_path);

// A fingerprint of a trajectory but for its number: its setting, outcome, last
// generation and improvements.
std::uint64_t trajectory_fingerprint(const trajectory& t);

// Feeds the bytes of a trajectories file to `scanner` a line at a time, calling
// `before` with each line's text (without its LF) just before the scanner reads it, so
// that its handler knows the text of the line it is given.
void scan_lines(std::string_view bytes, trajectory_scanner& scanner, const std::function<void(std::string_view)>& before);

// A trajectory line's text with its experiment number replaced.
std::string renumbered(std::string_view line, long long experiment);

// Reads a trajectories file twice under one shared lock (a regular file; waiting as the
// reader does): `first` sees every line, `second` sees them again. False after reporting
// why when it cannot be read.
bool read_trajectories_twice(const std::string& path, trajectory_scanner& first, trajectory_scanner& second,
                             const trouble_reporter& report, std::ostream& waiting);

}  // namespace reading
