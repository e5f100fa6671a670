#pragma once
// The plan of a race (gasweep --race): which runs each round adds, as a function of the
// settings left and of the rules alone, never of the machine or of -j, so that the same
// seed gives the same race everywhere; and the state of a race as its race.tsv tells it.
//
// A race is a sweep whose grid holds every setting at its most runs (--max-runs), each as
// jobs of kRaceJobRuns experiments (the last one fewer), seeded as any sweep of that grid
// (sweep/seeds.hpp): a setting's streams are spaced for its most runs, so they never share
// a draw however far the race goes. A round runs the next jobs of each setting still in
// the race; every setting in it has as many runs as every other. Round r gives each of the
// L settings left max(least, ceil(round / L)) more runs (least and round from the rules),
// rounded up to whole jobs and at most up to the most runs: with few settings left each
// gets more, so that a round keeps the cores as busy as the first.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reading/race_files.hpp"
#include "statistics/race.hpp"
#include "sweep/grid.hpp"
#include "sweep/seeds.hpp"

namespace sweep {

inline constexpr std::uint64_t kRaceJobRuns = 25;
inline constexpr std::uint64_t kRaceRoundRuns = 1200;
inline constexpr std::uint64_t kRaceLeastRuns = 100;

// The most runs of the setting whose streams share no draw: floor(2^32 / most_draws).
std::uint64_t stream_limit(const setting& s);

// The grid of a race: each of `settings` (their I not used) as the jobs of its most runs.
std::vector<setting> race_grid(const std::vector<setting>& settings, const reading::race_rules& rules);
// The settings of a race's grid, one per setting (I as in its first job); throws
// usage_error when the grid is not one that race_grid gives for the rules.
std::vector<setting> race_settings(const std::vector<setting>& grid, const reading::race_rules& rules);

// The runs each of `left` settings has after a round that starts at `so_far` runs each.
std::uint64_t runs_after_round(const reading::race_rules& rules, std::size_t left, std::uint64_t so_far);

// Whether the round ends the race: one setting stays, those that stay are within the
// ratio given of the best, or each has its most runs.
bool round_ends_race(const statistics::round_verdict& v, std::uint64_t runs, const reading::race_rules& rules);

// The race as race.tsv leaves it.
struct race_progress {
    std::size_t rounds = 0;                    // rounds done
    std::vector<std::uint64_t> runs;           // per setting: its runs so far
    std::vector<reading::race_state> states;   // per setting, after its last round
    bool over = false;                         // a round left its final set
    std::size_t left() const;                  // settings racing (or left, when over)
    std::uint64_t spent() const;               // runs of every setting
};

// Replays race.tsv's rows against the plan: each round must hold exactly the settings
// that raced after the round before, in the order of the grid (named by their parameter
// texts), each with the runs the plan gives them, a setting staying racing only while
// the race goes on. Throws usage_error saying where the rows leave the plan.
race_progress replay_race(const std::vector<reading::race_row>& rows, const std::vector<std::string>& texts,
                          const reading::race_rules& rules);

// The jobs (numbers from 1, in the race's grid) that hold the first `runs` runs of
// setting `index`.
std::vector<unsigned long long> jobs_for_runs(const stream_layout& layout, std::size_t index, std::uint64_t runs,
                                              const reading::race_rules& rules);

// The rows of race.tsv for the round `round` that took the settings racing in `before`
// to `runs` each, `out` telling which of them the verdict dropped, and `over` whether the
// race ends with it.
std::vector<reading::race_row> round_rows(const race_progress& before, std::size_t round, std::uint64_t runs,
                                          const std::vector<bool>& out, bool over,
                                          const std::vector<std::string>& texts);

}  // namespace sweep
