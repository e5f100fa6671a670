#pragma once
// Seeds given by the caller: GADEMO_SEEDS holds one seed per experiment, in run order,
// and experiment n starts from seed n instead of a clock reading. Unset, every
// experiment seeds from the clock.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char SEEDS_VARIABLE[] = "GADEMO_SEEDS";

// The seeds of a list (items separated by commas and/or spaces, tabs and newlines, each
// item a decimal whole number 0..4294967295), or the message that refuses the list.
struct seed_list {
    std::vector<std::uint32_t> seeds;
    std::optional<std::string> problem;
};
seed_list parse_seed_list(std::string_view text);

// The message when a list holds fewer seeds than the run has experiments, if it does.
std::optional<std::string> seed_count_problem(std::size_t seeds, int experiments);

// The seeds the run's experiments take in turn; none (clock seeding) unless given.
void use_seeds(std::vector<std::uint32_t> seeds);
void use_clock_seeds();
bool seeds_given();
std::size_t seeds_in_hand();

// Seeds the random source for the next experiment: its given seed, at once, or a clock
// reading (RESEED_FROM_CLOCK, acting on a break during its wait).
void SEED_NEXT_EXPERIMENT();

// The seed the running experiment started from, as SEED_NEXT_EXPERIMENT set it: with
// GADEMO_SEEDS=seed the same experiment runs again.
std::uint32_t experiment_seed();
