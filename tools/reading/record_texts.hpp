#pragma once
// The texts of the records: a parameter text and an outcome text parsed field by field
// against the exact forms the program writes, including a parameter text cut at its
// 80 characters.
#include <charconv>
#include <cmath>
#include <cstdint>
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

// The fields of a settings text as gademo writes it beside a trajectory: a whole
// parameter text up to " FOM:", of any length (never cut at 80 characters), every
// field from K to T in the program's exact form; false (fields unspecified) otherwise.
bool parse_settings_text(std::string_view settings, parameter_fields& fields);

// The part of a parameter text that names the settings: everything before " FOM:", or
// the whole of what the cut left when it took that label.
std::string_view settings_text(std::string_view parameter_text);

// The value of a number field as a record writes it (a generation, a figure of merit, a
// setting's value), correctly rounded to a double; empty for an empty field, a text that
// is not a decimal number, or one beyond the doubles.
// Inline: the summary reads two such numbers per experiment, millions of times.
inline std::optional<double> record_number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // Generations and figures of merit are short decimals (digits, maybe a point and
    // more digits, maybe a minus): read without the general parser. With at most 15
    // digits, the digits and the power of ten are exact doubles, and one division rounds
    // their quotient correctly, as the parser would.
    if (text.size() <= 16) {
        std::uint64_t digits = 0;
        std::size_t count = 0, decimals = 0;
        bool point = false, plain = true;
        const bool negative = text.front() == '-';
        for (std::size_t i = negative ? 1 : 0; i < text.size() && plain; ++i) {
            const char c = text[i];
            if (c >= '0' && c <= '9') {
                digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
                ++count;
                decimals += point ? 1 : 0;
            } else if (c == '.' && !point) {
                point = true;
            } else {
                plain = false;
            }
        }
        if (plain && count > 0 && count <= 15 && !(point && decimals == 0) && text[negative ? 1 : 0] != '.') {
            constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
            const double v = static_cast<double>(digits) / kTens[decimals];
            return negative ? -v : v;
        }
    }
    double v = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

struct experiment {
    long long offset = 0;  // of its parameter record
    parameter_fields parameters;
    outcome_fields outcome;
    std::string parameter_text, outcome_text;
};

}  // namespace reading
