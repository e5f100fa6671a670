#pragma once
// The records as experiments: each parameter record paired with the outcome record
// after it, their fields parsed, and experiments with the same settings summarised.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "garesult/results_reader.hpp"

namespace garesult {

// The fields of a parameter record, as the number text the program wrote (leading
// spaces removed). A field is empty when it fell beyond the 80 characters of the text.
struct parameter_fields {
    std::string capacity, goal, error_level, mutation, crossover, transcription, fom;
};

struct outcome_fields {
    bool achieved = false;
    std::string generation_or_limit;  // the generation reached, else the generation limit
};

// Empty when the text is not a parameter (outcome) text.
std::optional<parameter_fields> parse_parameter_text(std::string_view text);
std::optional<outcome_fields> parse_outcome_text(std::string_view text);

struct experiment {
    long long offset = 0;  // of its parameter record
    parameter_fields parameters;
    outcome_fields outcome;
    std::string parameter_text, outcome_text;
};

// Pairs the records in file order; reports, and skips, every record that does not
// parse or has no partner.
std::vector<experiment> pair_records(const std::vector<raw_record>& records, std::vector<problem>& problems);

// The settings an experiment ran with: its parameter text without the figure of merit.
std::string settings_of(const experiment& e);

struct settings_summary {
    std::string settings;
    int experiments = 0;
    int successes = 0;
    std::optional<double> mean_generation, median_generation;  // over the successes
    std::optional<double> mean_fom;                            // over the known figures
};

// One summary per distinct settings, in the order they first appear.
std::vector<settings_summary> summarise(const std::vector<experiment>& experiments);

}  // namespace garesult
