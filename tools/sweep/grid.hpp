#pragma once
// The grid of a sweep: the values of each of gademo's seven parameters, from lists and
// ranges on the command line, and every combination of them as one job.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sweep {

// gademo's arguments in their order.
inline constexpr std::array<char, 7> kParameterNames = {'K', 'G', 'E', 'M', 'C', 'T', 'I'};
inline constexpr std::size_t kExperimentsIndex = 6;  // I

// The values of one job, as typed, in gademo's argument order.
using setting = std::array<std::string, 7>;

// A command line that cannot be run: exit status 2, nothing started.
struct usage_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct too_many_values : usage_error {
    using usage_error::usage_error;
};

// Sweeps above this many jobs need --yes.
inline constexpr unsigned long long kConfirmedJobs = 1000;
// No sweep has more jobs than this, even with --yes.
inline constexpr unsigned long long kMaximumJobs = 1000000;
// --runs: experiments of one setting, split into jobs of at most kMostExperiments.
inline constexpr unsigned long long kMostRuns = 100000;
inline constexpr int kMostExperiments = 100;

// The value gademo reads from an integer argument (its own number syntax: decimal up to
// 2147483647, or "$" and a 32-bit hexadecimal pattern); empty when it is not a number.
std::optional<long long> gademo_integer(std::string_view text);
// Whether gademo reads the text as a real number; it reads anything else as 0.
bool gademo_real(std::string_view text);

// The values of one parameter from its LIST: comma-separated items, each a value taken
// as typed or a range FROM:TO:STEP of decimal numbers (TO included when a step lands on
// it). Throws usage_error naming the item, too_many_values beyond `limit` values. A
// range whose steps miss TO adds a warning to `warnings` when given.
std::vector<std::string> expand_list(char name, std::string_view list, unsigned long long limit = kMaximumJobs,
                                     std::vector<std::string>* warnings = nullptr);

// The NAME=LIST arguments, one list per parameter (empty where left out). Throws
// usage_error on an unknown or repeated parameter.
std::array<std::optional<std::string>, 7> parse_parameter_arguments(const std::vector<std::string>& arguments);

// Whether parameter p (an index into kParameterNames) is one of gademo's reals.
bool is_real_parameter(std::size_t p);
// Checks one value of parameter p: not empty, no space or control character, and K in
// 1..1000, E in 1..32767, I in 1..100 by gademo's integer syntax. Throws usage_error.
void check_value(std::size_t p, const std::string& value);

struct grid {
    std::array<std::vector<std::string>, 7> values;  // per parameter, at least one each
    std::vector<std::string> warnings;               // values gademo will read as 0, or that make no sense
    // With --runs N: N experiments of each setting (I is not given), as jobs of at most
    // kMostExperiments each, the first ones one experiment larger where N does not divide.
    std::optional<unsigned long long> runs;
    unsigned long long jobs_per_setting() const;
    unsigned long long jobs() const;
    // Every combination, K varying slowest and T fastest, each as its jobs in turn.
    std::vector<setting> settings() const;
};

// Left-out parameters take the values of the README example (K=100 G=3.14159 E=100
// M=0.9 C=0.5 T=0.95 I=10). Checks every value: no space or control character, K in
// 1..1000, E in 1..32767, I one number in 1..100, no value twice in a list (that is
// what `runs` is for), at most kMaximumJobs jobs, and more than kConfirmedJobs only when
// `confirmed`. `runs` (1..kMostRuns) excludes I. Throws usage_error.
grid build_grid(const std::array<std::optional<std::string>, 7>& lists, bool confirmed,
                std::optional<unsigned long long> runs = std::nullopt);

// A value fit for a message or a terminal: bytes outside 0x21..0x7E as \xHH.
std::string printable(std::string_view text);

// A whole number as typed for an option: decimal digits only (no sign, blank or other
// base), at most `most`; none otherwise.
std::optional<std::uint64_t> decimal_number(std::string_view text, std::uint64_t most);
// The text as one word for a POSIX shell, quoted only where needed; a text holding a
// byte outside printable ASCII is written in the $'...' form (\xHH), which bash, ksh and
// zsh read but a strictly POSIX sh does not.
std::string shell_word(std::string_view text);
// A path as such a word that no command reads as an option: "./-x" for "-x".
std::string shell_path(std::string_view path);

}  // namespace sweep
