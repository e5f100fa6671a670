#pragma once
// The texts of the records: a parameter text and an outcome text parsed field by field
// against the exact forms the program writes, including a parameter text cut at its
// 80 characters.
#include <optional>
#include <string>
#include <string_view>

namespace reading {

// The fields of a parameter record, as the number text the program wrote (padding
// removed). A field is empty when the cut at 80 characters took it, or left too little of
// it to tell its value.
struct parameter_fields {
    std::string capacity, goal, error_level, mutation, crossover, transcription, fom;
};

struct outcome_fields {
    bool achieved = false;
    std::string generation_or_limit;  // the generation reached, else the generation limit
};

// The text of a record as stored: L characters, of which the last two (one when L is 79)
// are the CR LF that overwrote them when L is 79 or 80. Empty when the text is not a
// parameter (outcome) text in the program's exact form; a cut text must be, as far as it
// goes, the beginning of one.
std::optional<parameter_fields> parse_parameter_text(std::string_view text);
std::optional<outcome_fields> parse_outcome_text(std::string_view text);
// The same into fields whose storage is reused; false (fields unspecified) when it is not one.
bool parse_parameter_text(std::string_view text, parameter_fields& fields);
bool parse_outcome_text(std::string_view text, outcome_fields& fields);

// The part of a parameter text that names the settings: everything before " FOM:", or
// the whole of what the cut left when it took that label.
std::string_view settings_text(std::string_view parameter_text);

// The value of a number field as a record writes it (a generation, a figure of merit, a
// setting's value), correctly rounded to a double; empty for an empty field, a text that
// is not a decimal number, or one beyond the doubles.
std::optional<double> record_number(std::string_view text);

struct experiment {
    long long offset = 0;  // of its parameter record
    parameter_fields parameters;
    outcome_fields outcome;
    std::string parameter_text, outcome_text;
};

}  // namespace reading
