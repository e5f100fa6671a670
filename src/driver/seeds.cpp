/*
 * Supplies the random seed of each experiment, from a given list or from the clock.
 * parse_seed_list turns text into numbers without touching the shared state; use_seeds then
 * installs them, while use_clock_seeds drops them. Each call of SEED_NEXT_EXPERIMENT moves a
 * shared position one seed along the list, so the source has to be chosen before the first
 * experiment.
 */
#include "driver/seeds.hpp"

#include "console/console.hpp"
#include "driver/params.hpp"
#include "numeric/random.hpp"

namespace {

std::vector<std::uint32_t> given;
bool from_list = false;
std::size_t next_seed = 0;
std::uint32_t started_from = 0;

constexpr std::string_view kBlanks = " \t\n";

bool is_blank(char c) { return kBlanks.find(c) != std::string_view::npos; }

std::optional<std::uint32_t> seed_value(std::string_view item) {
    if (item.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : item) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Tested after every digit, so value times ten plus nine stays far within 64 bits however
        // long the item is; 4294967296 fails on its last digit.
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::string not_a_seed(std::string_view item) {
    return std::string("gademo: ") + SEEDS_VARIABLE + ": " + quoted_word(item) +
           " is not a seed (a whole number 0..4294967295)";
}

}  // namespace

// A separator is a run of blanks holding at most one comma; a comma at either end of
// the list, or two in one run, leaves an empty item.
seed_list parse_seed_list(std::string_view text) {
    seed_list list;
    std::size_t at = 0;
    for (;;) {
        bool comma = false;
        while (at < text.size() && (is_blank(text[at]) || text[at] == ',')) {
            if (text[at] == ',') {
                if (comma || list.seeds.empty()) return {{}, not_a_seed("")};
                comma = true;
            }
            ++at;
        }
        if (at == text.size()) {
            if (comma) return {{}, not_a_seed("")};
            break;
        }
        const std::size_t start = at;
        while (at < text.size() && !is_blank(text[at]) && text[at] != ',') ++at;
        const std::string_view item = text.substr(start, at - start);
        const std::optional<std::uint32_t> value = seed_value(item);
        if (!value) return {{}, not_a_seed(item)};
        list.seeds.push_back(*value);
    }
    if (list.seeds.empty()) list.problem = std::string("gademo: ") + SEEDS_VARIABLE + " is empty";
    return list;
}

std::optional<std::string> seed_count_problem(std::size_t seeds, int experiments) {
    // The test for zero or less comes first because a negative count cast to size_t would become
    // huge and look like a shortage of seeds.
    if (experiments <= 0 || seeds >= static_cast<std::size_t>(experiments)) return std::nullopt;
    return std::string("gademo: ") + SEEDS_VARIABLE + " has " + std::to_string(seeds) + (seeds == 1 ? " seed" : " seeds") +
           " for " + std::to_string(experiments) + " experiments";
}

void use_seeds(std::vector<std::uint32_t> seeds) {
    given = std::move(seeds);
    from_list = true;
    next_seed = 0;
}

void use_clock_seeds() {
    given.clear();
    from_list = false;
    next_seed = 0;
}

bool seeds_given() { return from_list; }
std::size_t seeds_in_hand() { return given.size(); }

void SEED_NEXT_EXPERIMENT() {
    // Once the list is used up, further experiments are seeded from the clock.
    if (from_list && next_seed < given.size())
        RANDSEED = given[next_seed++];
    else
        RESEED_FROM_CLOCK(console::poll_break);
    // Copied at once, so that experiment_seed() still gives the starting value after RANDSEED
    // changes.
    started_from = RANDSEED;
}

std::uint32_t experiment_seed() { return started_from; }
