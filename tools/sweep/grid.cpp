#include "sweep/grid.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

#include "numeric/number_syntax.hpp"

namespace sweep {

namespace {

constexpr std::array<const char*, 7> kDefaults = {"100", "3.14159", "100", "0.9", "0.5", "0.95", "10"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string quoted(std::string_view text) { return "'" + printable(text) + "'"; }

// A decimal number as an integer count of 10^-scale.
struct decimal {
    // "-1.50" is units -150 with scale 2. Whole numbers keep a range exact, where adding 0.1 again
    // and again in binary floating point would drift.
    std::int64_t units = 0;
    int scale = 0;
};

// Digits with an optional sign and point; at most 18 digits in all.
std::optional<decimal> parse_decimal(std::string_view text) {
    decimal d;
    bool negative = false;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] == '.' && !point) {
            point = true;
            continue;
        }
        // A second point is no digit, so it ends the parse here. 18 digits stay below 10^18, which
        // fits the signed 64-bit units, so the next line cannot overflow; leading zeros count
        // towards the 18.
        if (!is_digit(text[i]) || ++digits > 18) return std::nullopt;
        d.units = d.units * 10 + (text[i] - '0');
        if (point) ++d.scale;
    }
    if (digits == 0) return std::nullopt;
    if (negative) d.units = -d.units;
    return d;
}

// Only scales up: 0.5 is 5 at scale 1 and 50 at scale 2. Expects scale to be no less than d.scale,
// and gives nothing when the larger count leaves 64 bits.
std::optional<std::int64_t> rescaled(decimal d, int scale) {
    std::int64_t units = d.units;
    for (int s = d.scale; s < scale; ++s)
        if (__builtin_mul_overflow(units, 10, &units)) return std::nullopt;
    return units;
}

std::string decimal_text(std::int64_t units, int scale) {
    const bool negative = units < 0;
    std::string digits =
        std::to_string(negative ? -static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units));
    // Pads so that a digit stands before the point: units 5 at scale 2 becomes 005, split into 0
    // and 05, giving 0.05. Trailing zeros go below, so 150 gives 1.5.
    if (digits.size() <= static_cast<std::size_t>(scale))
        digits.insert(0, static_cast<std::size_t>(scale) + 1 - digits.size(), '0');
    std::string whole = digits.substr(0, digits.size() - static_cast<std::size_t>(scale));
    std::string fraction = digits.substr(whole.size());
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    std::string text = negative ? "-" : "";
    text += whole;
    if (!fraction.empty()) text += "." + fraction;
    return text;
}

// The values of FROM:TO:STEP; none when there are more than `limit` of them (`count`
// says how many).
std::vector<std::string> expand_range(char name, std::string_view item, unsigned long long limit,
                                      unsigned long long& count, std::vector<std::string>* warnings) {
    const std::size_t first = item.find(':');
    const std::size_t second = item.find(':', first + 1);
    const auto bad = [&](const std::string& why) {
        return usage_error(std::string(1, name) + " range " + quoted(item) + ": " + why);
    };
    if (second == std::string_view::npos || item.find(':', second + 1) != std::string_view::npos)
        throw bad("a range is FROM:TO:STEP");
    const std::array<std::string_view, 3> parts = {item.substr(0, first), item.substr(first + 1, second - first - 1),
                                                   item.substr(second + 1)};
    std::array<decimal, 3> numbers;
    // All three numbers are brought to the finest scale among them. For 0.1:0.5:0.05 that is 2, so
    // they become 10, 50 and 5; the span is 40, and 8 steps give the 9 values 0.1, 0.15 and so on
    // up to 0.5.
    int scale = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::optional<decimal> d = parse_decimal(parts[i]);
        if (!d) throw bad(quoted(parts[i]) + " is not a decimal number (digits with an optional sign and point)");
        numbers[i] = *d;
        scale = std::max(scale, d->scale);
    }
    std::array<std::int64_t, 3> units;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::optional<std::int64_t> u = rescaled(numbers[i], scale);
        if (!u) throw bad("too many digits");
        units[i] = *u;
    }
    const auto [from, to, step] = units;
    if (step == 0) throw bad("the step is 0");
    std::int64_t span;
    if (__builtin_sub_overflow(to, from, &span)) throw bad("too many digits");
    if ((span > 0 && step < 0) || (span < 0 && step > 0))
        throw bad("the step leads away from TO, so the range is empty");
    // The span is 0 or has the sign of the step here, so the quotient is not negative. It rounds
    // down: 1:10:4 has span 9 and 2 steps, giving 1, 5 and 9 and a warning that names 9.
    const std::uint64_t steps = static_cast<std::uint64_t>(span / step);
    count = steps + 1;
    if (warnings && span % step != 0)
        warnings->push_back(std::string(1, name) + " range " + quoted(item) + " ends at " +
                            decimal_text(from + static_cast<std::int64_t>(steps) * step, scale) +
                            ": its steps do not reach TO " + quoted(parts[1]));
    // count is set already, so the caller sees that the total is too large although no value was
    // built; a huge range costs no memory.
    if (count > limit) return {};
    std::vector<std::string> values;
    values.reserve(count);
    for (std::uint64_t i = 0; i <= steps; ++i)
        values.push_back(decimal_text(from + static_cast<std::int64_t>(i) * step, scale));
    return values;
}

// Values are printable ASCII: a space or control character would split the argument
// in gademo, and no number holds any other byte; so every file, message and progress
// line that shows a value stays plain text.
void check_characters(char name, std::string_view value) {
    for (const char c : value) {
        // char may be signed, and then a byte from 128 up would be negative and pass for a control
        // character.
        const auto b = static_cast<unsigned char>(c);
        if (b <= 32)
            throw usage_error(std::string(1, name) + " value " + quoted(value) +
                              " holds a space or control character, which gademo would take as a separator");
        if (b >= 127)
            throw usage_error(std::string(1, name) + " value " + quoted(value) +
                              " holds a character outside printable ASCII, which no number has");
    }
}

void check_integer(char name, const std::string& value, long long low, long long high, const char* meaning) {
    const std::optional<long long> n = gademo_integer(value);
    if (!n || *n < low || *n > high)
        throw usage_error(std::string(1, name) + " value " + quoted(value) + " is not an integer in " +
                          std::to_string(low) + ".." + std::to_string(high) + " (" + meaning + ")");
}

}  // namespace

std::optional<long long> gademo_integer(std::string_view text) {
    if (const std::optional<std::int32_t> n = parse_integer(text)) return *n;
    return std::nullopt;
}

bool gademo_real(std::string_view text) { return parse_real(text).has_value(); }

bool is_real_parameter(std::size_t p) { return p == 1 || p == 3 || p == 4 || p == 5; }

void check_value(std::size_t p, const std::string& value) {
    const char name = kParameterNames[p];
    if (value.empty()) throw usage_error(std::string(1, name) + " has an empty value");
    check_characters(name, value);
    if (name == 'K') check_integer(name, value, 1, 1000, "carrying capacity");
    if (name == 'E') check_integer(name, value, 1, 32767, "error level");
    if (name == 'I') check_integer(name, value, 1, 100, "number of experiments");
}

// The count is tested after each item, so a long list stops at the first item that goes over
// limit. too_many_values is a type of its own so that build_grid can catch it and speak of the
// whole sweep.
std::vector<std::string> expand_list(char name, std::string_view list, unsigned long long limit,
                                     std::vector<std::string>* warnings) {
    if (list.empty()) throw usage_error(std::string(1, name) + "= has no value");
    std::vector<std::string> values;
    unsigned long long total = 0;
    std::size_t start = 0;
    for (;;) {
        // min turns npos into the end of the list, so the last item needs no special case. After a
        // trailing comma, as in "1,2,", start equals the size and the empty item is refused.
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string_view item = list.substr(start, comma - start);
        if (item.empty())
            throw usage_error(std::string(1, name) + " list " + quoted(list) + " has an empty item");
        check_characters(name, item);
        if (item.find(':') == std::string_view::npos) {
            values.emplace_back(item);
            ++total;
        } else {
            unsigned long long count = 0;
            std::vector<std::string> range = expand_range(name, item, limit, count, warnings);
            total += count;
            values.insert(values.end(), range.begin(), range.end());
        }
        if (total > limit)
            throw too_many_values(std::string(1, name) + " list " + quoted(list) + " has too many values");
        if (comma == list.size()) break;
        start = comma + 1;
    }
    return values;
}

std::array<std::optional<std::string>, 7> parse_parameter_arguments(const std::vector<std::string>& arguments) {
    std::array<std::optional<std::string>, 7> lists;
    for (const std::string& argument : arguments) {
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const auto* known =
            std::find(kParameterNames.begin(), kParameterNames.end(), name.size() == 1 ? name[0] : '\0');
        // Without an equals sign, name is the whole argument, so a bare "K" is found among the
        // names; that is why the first test is needed as well.
        if (equals == std::string::npos || known == kParameterNames.end())
            throw usage_error("unknown parameter " + quoted(argument) +
                              " (parameters are K=LIST G=LIST E=LIST M=LIST C=LIST T=LIST I=N)");
        std::optional<std::string>& list = lists[static_cast<std::size_t>(known - kParameterNames.begin())];
        if (list) throw usage_error(name + " is given twice");
        list = argument.substr(equals + 1);
    }
    return lists;
}

// Rounds up: if kMostExperiments were 100, 250 runs would need (250 + 99) / 100 = 3 jobs. Without
// runs, one job covers a setting.
unsigned long long grid::jobs_per_setting() const {
    return runs ? (*runs + kMostExperiments - 1) / kMostExperiments : 1;
}

unsigned long long grid::jobs() const {
    unsigned long long n = jobs_per_setting();
    for (const auto& v : values) n *= v.size();
    return n;
}

// Steps through the combinations like an odometer, with the last parameter turning fastest: K=1,2
// with T=0.5,0.9 gives 1/0.5, 1/0.9, 2/0.5 and 2/0.9. The order matters, because settings_text
// numbers jobs by position.
std::vector<setting> grid::settings() const {
    std::vector<setting> all;
    all.reserve(jobs());
    std::array<std::size_t, 7> at{};
    const unsigned long long parts = jobs_per_setting();
    for (unsigned long long combination = 0; combination < jobs() / parts; ++combination) {
        setting s;
        for (std::size_t p = 0; p < 7; ++p) s[p] = values[p][at[p]];
        for (unsigned long long part = 0; part < parts; ++part) {
            if (runs) s[kExperimentsIndex] = std::to_string(*runs / parts + (part < *runs % parts ? 1 : 0));
            all.push_back(s);
        }
        // p runs from 6 down to 0. A position that reaches the end of its list returns to 0 and
        // carries to the one before it; otherwise the step is done.
        for (std::size_t p = 7; p-- > 0;) {
            if (++at[p] < values[p].size()) break;
            at[p] = 0;
        }
    }
    return all;
}

namespace {

// The number gademo reads from a value, so that "10" and "010" count as one value; a
// text that is no number stands for itself (it is warned about).
std::optional<WORKING> value_to_gademo(std::size_t p, const std::string& v) {
    if (!is_real_parameter(p)) {
        const std::optional<long long> n = gademo_integer(v);
        if (!n) return std::nullopt;
        return WORKING(*n);
    }
    return parse_real(v);
}

void refuse_repeated_values(std::size_t p, const std::vector<std::string>& values) {
    std::map<WORKING, const std::string*> numbers;
    std::map<std::string, const std::string*> texts;
    for (const std::string& v : values) {
        const std::optional<WORKING> x = value_to_gademo(p, v);
        // emplace gives back the entry already there when the key is taken, so first points to v
        // itself only if v is new; the next line compares addresses, not texts. With K=10,010 the
        // message names '10' and adds '010'.
        const std::string* first = x ? numbers.emplace(*x, &v).first->second : texts.emplace(v, &v).first->second;
        if (first == &v) continue;
        const std::string name(1, kParameterNames[p]);
        throw usage_error(name + " list repeats the value " + quoted(*first) +
                          (*first == v ? "" : " (as " + quoted(v) + ")") +
                          ": for more runs of one setting, give --runs N instead");
    }
}

}  // namespace

grid build_grid(const std::array<std::optional<std::string>, 7>& lists, bool confirmed,
                std::optional<unsigned long long> runs) {
    grid g;
    if (runs) {
        if (lists[kExperimentsIndex]) throw usage_error("give either I or --runs, not both");
        if (*runs < 1 || *runs > kMostRuns)
            throw usage_error("--runs " + std::to_string(*runs) + " is not in 1.." + std::to_string(kMostRuns));
        g.runs = runs;
    }
    unsigned long long jobs = g.jobs_per_setting();
    for (std::size_t p = 0; p < 7; ++p) {
        const char name = kParameterNames[p];
        const std::string list = runs && p == kExperimentsIndex ? "1" : lists[p].value_or(kDefaults[p]);
        if (p == kExperimentsIndex && list.find_first_of(",:") != std::string::npos)
            throw usage_error("I takes one number, not " + quoted(list) +
                              " (for more runs of one setting, give --runs N)");
        try {
            // The limit keeps the product within the maximum: if that were 1000, 300 jobs so far
            // would allow 3 more values. jobs is never 0 here, because expand_list returns at
            // least one value or throws.
            g.values[p] = expand_list(name, list, kMaximumJobs / jobs, &g.warnings);
        } catch (const too_many_values&) {
            throw usage_error("the sweep has more than " + std::to_string(kMaximumJobs) +
                              " jobs, the most it may have");
        }
        jobs *= g.values[p].size();
    }
    if (jobs > kMaximumJobs)
        throw usage_error("the sweep has more than " + std::to_string(kMaximumJobs) + " jobs, the most it may have");
    std::set<std::string> warned;
    for (std::size_t p = 0; p < 7; ++p) {
        for (const std::string& v : g.values[p]) {
            check_value(p, v);
            const char name = kParameterNames[p];
            if (!is_real_parameter(p) || !warned.insert(std::string(1, name) + v).second) continue;
            // The range warning is for M, C and T, from index 3 on; G may lie outside (0, 1]. A
            // NaN fails the comparisons and is warned about as well.
            const std::optional<WORKING> x = parse_real(v);
            if (!x)
                g.warnings.push_back(std::string(1, name) + " value " + quoted(v) +
                                     " is not a number to gademo, which reads it as 0");
            else if (p >= 3 && !(*x > WORKING(0) && *x <= WORKING(1)))
                g.warnings.push_back(std::string(1, name) + " value " + quoted(v) +
                                     " is outside (0, 1], the range gademo's prompt asks for");
        }
        refuse_repeated_values(p, g.values[p]);
    }
    // I is counted by gasweep and by the Slurm script's shell arithmetic: plain decimal.
    for (std::string& v : g.values[kExperimentsIndex]) v = std::to_string(*gademo_integer(v));
    if (jobs > kConfirmedJobs && !confirmed)
        throw usage_error("the sweep has " + std::to_string(jobs) + " jobs, more than " +
                          std::to_string(kConfirmedJobs) + ": add --yes to run it");
    return g;
}

// Testing after each digit keeps v at or below most, so a long text stops early, and v cannot wrap
// as long as most is well under a tenth of the 64-bit range. Signs, spaces and points are refused.
std::optional<std::uint64_t> decimal_number(std::string_view text, std::uint64_t most) {
    if (text.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        if (v > most) return std::nullopt;
    }
    return v;
}

// A line feed shows as \x0A, and a space is escaped too, as \x20. A backslash passes unchanged, so
// the result is for display and cannot be turned back with certainty.
std::string printable(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b > 32 && b < 127) {
            out.push_back(c);
        } else {
            out += "\\x";
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 15]);
        }
    }
    return out;
}

// Picks the simplest form the shell reads back as the same text: bare, in single quotes, or $'...'
// for bytes that are not printable. Empty text becomes '', since a bare empty word would vanish
// from the command.
std::string shell_word(std::string_view text) {
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) ||
               std::string_view("+-.,_/:=@%").find(c) != std::string_view::npos;
    });
    if (plain) return std::string(text);
    const bool printable_only = std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    if (!printable_only) {
        // Bytes a terminal would not show as typed: the $'...' form of bash, ksh and zsh.
        static const char kHex[] = "0123456789ABCDEF";
        std::string word = "$'";
        for (const char c : text) {
            const auto b = static_cast<unsigned char>(c);
            if (c == '\\' || c == '\'') {
                word.push_back('\\');
                word.push_back(c);
            } else if (b >= 0x20 && b < 0x7F) {
                word.push_back(c);
            } else {
                word += "\\x";
                word.push_back(kHex[b >> 4]);
                word.push_back(kHex[b & 15]);
            }
        }
        return word + "'";
    }
    // Only a quote is special inside single quotes, so each one closes the word, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    std::string word = "'";
    for (const char c : text) {
        if (c == '\'') word += "'\\''";
        else word.push_back(c);
    }
    return word + "'";
}

std::string shell_path(std::string_view path) {
    // A command would read a path such as -x as an option; ./-x names the same file.
    if (path.starts_with('-')) return shell_word("./" + std::string(path));
    return shell_word(path);
}

}  // namespace sweep
