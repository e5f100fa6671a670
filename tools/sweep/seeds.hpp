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

namespace sweep {

inline constexpr const char* kSweepFile = "sweep.tsv";
inline constexpr const char* kSeedsFile = "seeds.tsv";

// The generator's state `steps` steps after `state` (each step x -> x * 134775813 + 1
// modulo 2^32, as gademo draws), in O(log steps).
std::uint32_t jump_ahead(std::uint32_t state, std::uint64_t steps);

// The seed of experiment x (from 0, over the whole sweep) of a sweep of `experiments`:
// x * floor(2^32 / experiments) steps after the base, so that no two experiments' draws
// meet before each has made that many.
std::uint32_t experiment_seed(std::uint32_t base, std::uint64_t experiments, std::uint64_t x);

// A base from the clock (nanoseconds) and the process id, for a sweep without --seed.
std::uint32_t clock_base();

// A seed as typed: decimal digits only, 0..4294967295.
std::optional<std::uint32_t> parse_seed(std::string_view text);

// What the sweep folder records of its seeds.
struct sweep_record {
    std::uint32_t base = 0;
    std::uint64_t experiments = 0;
};

// sweep.tsv: "name\tvalue", then "seed", "experiments" and "check", the last a check
// value of the lines before it and of settings.tsv's bytes.
std::string sweep_text(const sweep_record& r, std::string_view settings_text);
// The record of such a text; throws usage_error saying what is wrong, also when the
// check value does not match (settings.tsv or sweep.tsv was changed).
sweep_record parse_sweep(std::string_view text, std::string_view settings_text);

// seeds.tsv of a job: "experiment\tseed", then "n\t<seed>" for n = 1 .. seeds.size().
std::string seeds_text(const std::vector<std::uint32_t>& seeds);

// The seeds of `count` experiments starting with sweep-wide experiment `first`.
std::vector<std::uint32_t> seeds_of(const sweep_record& r, std::uint64_t first, std::uint64_t count);

}  // namespace sweep
