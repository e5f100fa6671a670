#pragma once
// The seeds of a sweep: every experiment gets its own, spread evenly over the cycle of
// gademo's random source (a 32-bit linear congruential generator of period 2^32), from
// one base. The base and the number of experiments are kept in DIR/sweep.tsv with a check
// value over them and settings.tsv; each job folder lists its experiments' seeds in
// seeds.tsv.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sweep/grid.hpp"

namespace sweep {

inline constexpr const char* kSweepFile = "sweep.tsv";
inline constexpr const char* kSeedsFile = "seeds.tsv";

// The generator's state `steps` steps after `state` (each step x -> x * 134775813 + 1
// modulo 2^32, as gademo draws), in O(log steps).
std::uint32_t jump_ahead(std::uint32_t state, std::uint64_t steps);

// The seed of experiment x (from 0, over the whole sweep) of a sweep of `experiments`
// as sweeps of the first scheme have them: x * floor(2^32 / experiments) steps after
// the base.
std::uint32_t experiment_seed(std::uint32_t base, std::uint64_t experiments, std::uint64_t x);

// The most draws that one experiment of K members and error level E can make (gademo's
// K and E, as it reads them): 3 per member of the starting population (a decade, a sign,
// a real), and in each of the generations bred (all but the last one evaluated, L - 1
// for the generation limit L) 16 per child at most: two parents, a mutation of each
// parent's chromosome (a real, and a position when it happens), a transcription (a real,
// then the donor, the target, its start and length, the donor's run and the choice of
// operator) and the crossover or inversion (a real, its start and length).
std::uint64_t most_draws(long long K, long long E);

// How a sweep's seeds are spread: by its first scheme evenly over all its experiments,
// or (since) evenly over each setting's experiments, the settings set apart within the
// spacing of each, so that a setting's experiments share no draw as long as the cycle
// holds them all.
enum class seed_scheme { over_sweep = 1, per_setting = 2 };

// A base from the clock (nanoseconds) and the process id, for a sweep without --seed.
std::uint32_t clock_base();

// A seed as typed: decimal digits only, 0..4294967295.
std::optional<std::uint32_t> parse_seed(std::string_view text);

// What the sweep folder records of its seeds.
struct sweep_record {
    std::uint32_t base = 0;
    std::uint64_t experiments = 0;
    seed_scheme scheme = seed_scheme::per_setting;
    bool trajectories = false;  // its jobs keep trajectories
    // Whether the reader's report draws the anytime views (--trajectories); not recorded
    // in sweeps made before every sweep kept its trajectories (the views are drawn then).
    std::optional<bool> views;
    // The program its jobs must have been run by, as it names itself in the trajectories
    // ("gademo 1.0.0"); empty when not known (the nodes' gademo is not this machine's).
    std::string program;
};

// Whether a text may stand as a program's name in sweep.tsv: printable ASCII, no tab.
bool is_program_name(std::string_view text);

// sweep.tsv: "name\tvalue", then "seed", "experiments", "seeding" (2; none in sweeps of
// the first scheme), "trajectories" (1; none when its jobs keep none), "views" (1 with
// --trajectories, else 0; none in older sweeps), "program" (none when not known) and
// "check", the last a check value of the lines before it and of settings.tsv's bytes.
std::string sweep_text(const sweep_record& r, std::string_view settings_text);
// The record of such a text; throws usage_error saying what is wrong, also when the
// check value does not match (settings.tsv or sweep.tsv was changed).
sweep_record parse_sweep(std::string_view text, std::string_view settings_text);

// seeds.tsv of a job: "experiment\tseed", then "n\t<seed>" for n = 1 .. seeds.size().
std::string seeds_text(const std::vector<std::uint32_t>& seeds);

// Where each job's experiments stand in their setting: a setting's jobs follow each
// other in the grid (--runs splits a setting into jobs), so consecutive jobs of the same
// values (K to T) are one setting.
struct stream_layout {
    std::vector<std::size_t> setting_of;           // per job
    std::vector<std::uint64_t> first_in_sweep;     // per job: its first experiment, from 0
    std::vector<std::uint64_t> first_in_setting;   // per job: the same among its setting's
    std::vector<std::uint64_t> runs;               // per setting: its experiments
    std::vector<std::size_t> first_job;            // per setting: its first job, from 0
    std::uint64_t experiments = 0;
};
stream_layout layout_of(const std::vector<setting>& settings);

// The seeds of experiments from..from+count-1 (from 0) of job `job` (from 0).
std::vector<std::uint32_t> job_seeds(const sweep_record& r, const stream_layout& l, std::size_t job,
                                     std::uint64_t from, std::uint64_t count);

// The settings whose experiments would share draws: for each, a sentence with how many
// draws one of them can make, how many of them the cycle holds apart and how many the
// sweep has (most_draws, and the spacing of the record's scheme).
std::vector<std::string> overlap_warnings(const sweep_record& r, const std::vector<setting>& settings);

// FNV-1a, 64 bits: enough to tell an edited file from the one the sweep was made with,
// and to name a folder; as 16 hexadecimal digits.
std::uint64_t check_value(std::string_view bytes);
std::string hex64(std::uint64_t v);

}  // namespace sweep
