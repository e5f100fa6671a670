#pragma once
// The files of a race (gasweep --race) in its sweep folder: race-rules.tsv, the rules it
// runs by, and race.tsv, what each round left of it.
//
// race-rules.tsv: a header line "name<TAB>value", then "max-runs", "round-runs",
// "least-runs" and "job-runs" with whole numbers, and "within" with the ratio as typed
// when the race has one.
//
// race.tsv: a header line "round<TAB>setting<TAB>runs<TAB>state", then after each round
// one line per setting that ran in it, in the order of the grid: the round (from 1), the
// setting's parameter text as the records hold it (up to " FOM:"), its runs so far, and
// its state after the round: racing (still in), out (dropped in this round) or left (in
// the race's final set; only in its last round).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reading {

inline constexpr const char* kRaceTableName = "race.tsv";
inline constexpr const char* kRaceRulesName = "race-rules.tsv";

struct race_rules {
    std::uint64_t max_runs = 0;     // per setting
    std::uint64_t round_runs = 0;   // shared among the settings left in a round
    std::uint64_t least_runs = 0;   // each setting's least in a round
    std::uint64_t job_runs = 0;     // experiments per job
    std::optional<std::string> within;  // the ratio as typed (a decimal number above 1)
};

enum class race_state { racing, out, left };

struct race_row {
    std::uint64_t round = 0;
    std::string setting;
    std::uint64_t runs = 0;
    race_state state = race_state::racing;
};

std::string_view race_state_name(race_state s);

std::string race_rules_text(const race_rules& r);
// The rules of such a text; none, with `why` saying what is wrong, when it is not one.
std::optional<race_rules> parse_race_rules(std::string_view text, std::string& why);

// The ratio of --within as typed: a decimal number (digits, one point at most, no sign or
// exponent) above 1 and finite; none otherwise.
std::optional<double> parse_within(std::string_view text);

std::string race_table_header();
std::string race_row_line(const race_row& row);
// The rows of a race.tsv text: the header, then rows of consecutive rounds from 1 (each
// round's rows together), each field in its form, the setting's text printable ASCII;
// none, with `why` naming the line, otherwise. Whether the rows follow the race's rules
// is for the caller to judge.
std::optional<std::vector<race_row>> parse_race_table(std::string_view text, std::string& why);

// A race file of the folder: a regular file reached without a symbolic link, of at most
// `most` bytes; none when it is missing, or, with `why` saying so, when it cannot be taken.
std::optional<std::string> read_race_file(const std::string& folder, const char* name, std::string& why,
                                          std::size_t most = std::size_t{1} << 30);

}  // namespace reading
