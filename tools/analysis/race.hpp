#pragma once
// A race (gasweep --race) as data for the report: its rounds as race.tsv tells them, and
// each round's verdict worked out again from the runs in the race's folder, the first
// runs of each setting as the race had them (a setting's jobs hold its runs in the order
// the race took them), with the race's own verdict (statistics/race.hpp). So every drop
// shows its evidence, and a folder whose runs no longer give race.tsv's drops says so.
// Costs are in evaluations, as the race judges them.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "reading/race_files.hpp"
#include "reading/record_texts.hpp"
#include "statistics/race.hpp"

namespace analysis {

// The runs of one setting of a race, in the order of its jobs.
struct race_setting_runs {
    std::string settings;              // its parameter text, up to " FOM:"
    reading::parameter_fields values;  // of its first run
    std::vector<std::pair<bool, double>> runs;  // per run: reached the goal, the generation its record gives
};

// Gathers the experiments of a race's jobs, given job by job in the order of their names.
class race_run_collector {
public:
    void add(const reading::experiment& e);
    std::vector<race_setting_runs> take() { return std::move(settings_); }

private:
    std::vector<race_setting_runs> settings_;
    std::size_t last_ = 0;
};

// One setting in one round.
struct race_entry {
    std::string settings;
    std::uint64_t runs = 0;  // as race.tsv gives them
    reading::race_state state = reading::race_state::racing;
    statistics::judged_setting verdict;  // its row of the round's verdict on the runs in the folder
};

struct race_round {
    std::size_t round = 0;
    double alpha = 0.0;        // the round's share of the chance of error
    double level = 0.0;        // of its intervals
    std::uint64_t runs = 0;    // of each setting in it
    std::vector<race_entry> entries;  // as the verdict orders them: the best first
    bool has_best = false;
    bool within = false;       // those that stay are within the race's ratio of the best
    bool complete = true;      // the folder holds the runs race.tsv gives each setting
    bool agrees = true;        // the verdict on them drops exactly those race.tsv says
};

enum class race_end { going_on, one_left, within, most_runs };

struct race_summary {
    std::vector<race_round> rounds;
    std::size_t settings = 0;          // in the race's first round
    std::uint64_t spent = 0;           // runs of every setting
    std::uint64_t each = 0;            // runs of each setting of the last round
    race_end end = race_end::going_on;
    std::optional<std::string> within;  // as typed
    std::uint64_t max_runs = 0;
};

// The race of race.tsv's rows and rules with the runs of its folder.
race_summary summarise_race(const std::vector<reading::race_row>& rows, const reading::race_rules& rules,
                            const std::vector<race_setting_runs>& runs);

}  // namespace analysis
