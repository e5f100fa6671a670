#pragma once
// What a race works on: its settings, rules and grid, from the command line for a new
// race or from its folder for one resumed; what race.tsv says of it; and the words that
// tell of it (the closing line, the dry run, the status).
#include <optional>
#include <string>
#include <vector>

#include "gasweep/options.hpp"
#include "reading/race_files.hpp"
#include "statistics/race.hpp"
#include "sweep/grid.hpp"
#include "sweep/race_plan.hpp"
#include "sweep/race_runs.hpp"
#include "sweep/seeds.hpp"

namespace gasweep {

struct race_setup {
    reading::race_rules rules;
    std::optional<double> within;
    std::vector<sweep::setting> settings;  // one per setting, in the order of the grid
    std::vector<std::string> texts;        // per setting: its parameter text as the records hold it
    std::vector<sweep::setting> grid;      // the race's grid: every setting's jobs
    sweep::stream_layout layout;           // of the grid
};

// Whether the folder holds a race (its race-rules.tsv, written before anything else).
bool holds_race(const options& o);

// The race the command line asks for. Refuses (usage_error) a grid of one setting, I
// given, two settings that the records cannot tell apart, --within not above 1, and
// --max-runs beyond what a setting's random streams hold apart.
race_setup race_of_command_line(const options& o);
// The race in the folder, which the command line, where it names parameters, --within or
// --max-runs, must repeat (usage_error otherwise).
race_setup race_of_folder(const options& o);

// race.tsv of the folder replayed against the plan (usage_error when it cannot be); no
// rounds when it is missing.
sweep::race_progress race_so_far(const options& o, const race_setup& race);

// The settings racing (or left, when over), by index.
std::vector<std::size_t> settings_in(const sweep::race_progress& p);

// The runs of the settings `in` after `runs` runs each, in that order.
std::vector<sweep::race_runs> runs_of(const options& o, const race_setup& race, const std::vector<std::size_t>& in,
                                      std::uint64_t runs);

// A setting named by the parameters that differ between the race's settings ("K=300 M=0.5").
std::string short_name(const race_setup& race, std::size_t index);

// The settings that ran in the race's last round (those left, and those it dropped).
std::vector<std::size_t> settings_of_last_round(const sweep::race_progress& p);

// The line standard output ends with: the winner or the settings left (the best first,
// from `final`, the verdict of the last round on `last`, its settings), the runs spent,
// and what the full grid at the runs each setting left ended with would cost.
std::string closing_line(const race_setup& race, const sweep::race_progress& p, const statistics::round_verdict& final,
                         const std::vector<std::size_t>& last);


}  // namespace gasweep
