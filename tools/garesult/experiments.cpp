/*
 * Turns the text records of a results file into experiments and gathers these by their settings.
 * pair_records walks the records in order and joins a parameter record with the outcome record
 * directly after it; whatever does not pair is added to the problems, and reading goes on.
 * summarise then groups the experiments by the parameter text in front of the FOM. Parameter texts
 * that were cut at the end are shortened by strip_cut in both the parser and the grouping, so that
 * damaged characters enter neither.
 */
#include "garesult/experiments.hpp"

#include <algorithm>
#include <charconv>
#include <map>

#include "numeric/number_text.hpp"

namespace garesult {

namespace {

constexpr std::string_view kAchieved = "Achieved goal in generation ";
constexpr std::string_view kMissed = "No better than ave. random search ";
constexpr std::string_view kFomLabel = " FOM:";
constexpr std::size_t kKeptWhenCut = STRING_CAPACITY - 2;

std::string_view trim_leading_spaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

// Returns i itself when no digit stands there, which the callers use to detect a missing number.
std::size_t skip_digits(std::string_view s, std::size_t i) {
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i;
}

// Integers as the program writes them: an optional minus and digits.
bool is_integer_text(std::string_view s) {
    std::size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
    const std::size_t digits_end = skip_digits(s, i);
    return digits_end > i && digits_end == s.size();
}

// Reals as the program writes them: -d.ddd or -d.dddE+dddd; also valid JSON numbers.
bool is_real_text(std::string_view s) {
    // A digit is required before the point, after it and in an exponent: "5", "0.900" and
    // "-1.250E+0003" pass, while ".5", "5." and "1E" do not.
    std::size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
    std::size_t j = skip_digits(s, i);
    if (j == i) return false;
    if (j < s.size() && s[j] == '.') {
        const std::size_t k = skip_digits(s, j + 1);
        if (k == j + 1) return false;
        j = k;
    }
    if (j < s.size() && (s[j] == 'E' || s[j] == 'e')) {
        std::size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        const std::size_t m = skip_digits(s, k);
        if (m == k) return false;
        j = m;
    }
    return j == s.size();
}

// Does not depend on the locale. The value stays 0 when the text is no number or out of range, so
// the syntax has to be checked beforehand, as the parsers do.
double to_double(std::string_view s) {
    double v = 0.0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

struct field_rule {
    std::string_view label;
    bool integer;
    std::string parameter_fields::*field;
};

// In the order of the text, because the parser takes the next label as the end of a value. The
// leading space belongs to a label; K has none since it opens the text.
constexpr field_rule kFields[] = {
    {"K:", true, &parameter_fields::capacity},
    {" G:", false, &parameter_fields::goal},
    {" E:", true, &parameter_fields::error_level},
    {" M:", false, &parameter_fields::mutation},
    {" CI:", false, &parameter_fields::crossover},
    {" T:", false, &parameter_fields::transcription},
    {kFomLabel, false, &parameter_fields::fom},
};

// In a text of 79 or 80 characters the program overwrote the characters from the 79th
// on with CR LF: whatever stood there is lost. Returns whether it was cut.
bool strip_cut(std::string_view& text) {
    if (text.size() <= kKeptWhenCut) return false;
    text = text.substr(0, kKeptWhenCut);
    return true;
}

// Needs at least one value, which summarise checks first. It sorts its own copy; for 1, 2, 4 and 9
// it returns (2 + 4) / 2 = 3.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

std::optional<double> mean(const std::vector<double>& v) {
    if (v.empty()) return std::nullopt;
    double sum = 0.0;
    for (double x : v) sum += x;
    return sum / static_cast<double>(v.size());
}

}  // namespace

std::optional<parameter_fields> parse_parameter_text(std::string_view text) {
    const bool cut = strip_cut(text);
    if (text.substr(0, kFields[0].label.size()) != kFields[0].label) return std::nullopt;

    parameter_fields fields;
    std::size_t start = kFields[0].label.size();
    for (std::size_t f = 0; f < std::size(kFields); ++f) {
        const bool last = f + 1 == std::size(kFields);
        const std::size_t end = last ? text.size() : text.find(kFields[f + 1].label, start);
        const bool reaches_cut = end == std::string_view::npos || end == text.size();
        // When the next label is missing, end is npos and substr limits the length to the rest of
        // the text.
        const std::string_view value = trim_leading_spaces(text.substr(start, end - start));
        // Has to come before the npos test: in a cut text a missing label means that the value may
        // be incomplete, so the fields read so far are returned and the others stay empty. In an
        // uncut text the same gap is a parse error. The FOM, being last, is dropped from any cut
        // text.
        if (reaches_cut && cut) return fields;  // this field and those after it were lost
        if (end == std::string_view::npos) return std::nullopt;
        if (!(kFields[f].integer ? is_integer_text(value) : is_real_text(value))) return std::nullopt;
        fields.*kFields[f].field = std::string(value);
        if (!last) start = end + kFields[f + 1].label.size();
    }
    return fields;
}

std::optional<outcome_fields> parse_outcome_text(std::string_view text) {
    const bool achieved = text.substr(0, kAchieved.size()) == kAchieved;
    if (!achieved && text.substr(0, kMissed.size()) != kMissed) return std::nullopt;
    const std::string_view value = trim_leading_spaces(text.substr((achieved ? kAchieved : kMissed).size()));
    // A success carries a whole generation number and a miss a real limit; since the entire rest
    // has to be the number, trailing characters make the record fail.
    if (!(achieved ? is_integer_text(value) : is_real_text(value))) return std::nullopt;
    return outcome_fields{achieved, std::string(value)};
}

std::vector<experiment> pair_records(const std::vector<raw_record>& records, std::vector<problem>& problems) {
    std::vector<experiment> experiments;
    for (std::size_t r = 0; r < records.size();) {
        const raw_record& record = records[r];
        if (const std::optional<parameter_fields> parameters = parse_parameter_text(record.text)) {
            // The last record has no successor and so counts as a parameter record without an
            // outcome.
            const std::optional<outcome_fields> outcome =
                r + 1 < records.size() ? parse_outcome_text(records[r + 1].text) : std::nullopt;
            if (outcome) {
                experiments.push_back({record.offset, *parameters, *outcome, record.text, records[r + 1].text});
                r += 2;
                continue;
            }
            problems.push_back({record.offset, "parameter record without its outcome record"});
        } else if (parse_outcome_text(record.text)) {
            problems.push_back({record.offset, "outcome record without its parameter record"});
        } else {
            problems.push_back({record.offset, "text does not parse: \"" + visible_text(record.text) + "\""});
        }
        // Moves on by one record only, so that a parameter record following an unpaired one is
        // still tried as the start of its own pair.
        ++r;
    }
    return experiments;
}

std::string settings_of(const experiment& e) {
    std::string_view text = e.parameter_text;
    strip_cut(text);
    // If the cut removed the FOM label, rfind returns npos and substr keeps all the text that is
    // left.
    return std::string(text.substr(0, text.rfind(kFomLabel)));
}

std::vector<settings_summary> summarise(const std::vector<experiment>& experiments) {
    std::vector<settings_summary> summaries;
    std::map<std::string, std::size_t> index;
    std::vector<std::vector<double>> generations, foms;
    for (const experiment& e : experiments) {
        const std::string settings = settings_of(e);
        // emplace leaves an existing entry alone, so a known setting keeps its position and a new
        // one gets the next; the three vectors grow together and share that index.
        const auto [it, added] = index.emplace(settings, summaries.size());
        if (added) {
            summaries.emplace_back().settings = settings;
            generations.emplace_back();
            foms.emplace_back();
        }
        settings_summary& s = summaries[it->second];
        ++s.experiments;
        if (e.outcome.achieved) {
            ++s.successes;
            generations[it->second].push_back(to_double(e.outcome.generation_or_limit));
        }
        // An experiment whose FOM was lost still counts as an experiment but does not enter the
        // mean.
        if (!e.parameters.fom.empty()) foms[it->second].push_back(to_double(e.parameters.fom));
    }
    for (std::size_t g = 0; g < summaries.size(); ++g) {
        // Generations were collected from successes only, so without a success there is no mean
        // and the median is not set.
        summaries[g].mean_generation = mean(generations[g]);
        if (!generations[g].empty()) summaries[g].median_generation = median(generations[g]);
        summaries[g].mean_fom = mean(foms[g]);
    }
    return summaries;
}

}  // namespace garesult
