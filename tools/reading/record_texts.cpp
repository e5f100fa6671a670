#include "reading/record_texts.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "numeric/number_text.hpp"

namespace reading {

namespace {

constexpr std::string_view kAchieved = "Achieved goal in generation ";
constexpr std::string_view kMissed = "No better than ave. random search ";
constexpr std::string_view kFomLabel = " FOM:";
// Characters of a text that survive in a record: the CR LF overwrites the 79th and 80th.
constexpr std::size_t kKeptWhenCut = STRING_CAPACITY - 2;
constexpr std::size_t kScientificDecimals = 17;
constexpr std::size_t kExponentDigits = 4;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t skip_digits(std::string_view s, std::size_t i) {
    while (i < s.size() && is_digit(s[i])) ++i;
    return i;
}

// How a token (a field with its padding) fits the form the program writes.
enum class fit { none, prefix, whole };

// "-?(0|[1-9][0-9]*)" from position i; returns its end, or npos when there is none.
// `at_end` tells that the text ended before the first digit.
std::size_t integer_part(std::string_view s, std::size_t i, bool& at_end) {
    if (i < s.size() && s[i] == '-') ++i;
    if (i == s.size()) {
        at_end = true;
        return i;
    }
    if (!is_digit(s[i])) return std::string_view::npos;
    if (s[i] == '0') return i + 1;
    return skip_digits(s, i);
}

std::size_t leading_spaces(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return i;
}

// An integer right-aligned in `width` (0: minimal width), within 32 bits.
fit match_integer(std::string_view token, std::size_t width) {
    const std::size_t spaces = leading_spaces(token);
    const std::string_view body = token.substr(spaces);
    bool at_end = false;
    const std::size_t end = integer_part(body, 0, at_end);
    if (end == std::string_view::npos || end != body.size()) return fit::none;
    const std::size_t padding = body.size() < width ? width - body.size() : 0;
    if (at_end) return spaces < width || spaces == 0 ? fit::prefix : fit::none;
    std::int64_t value = 0;
    const auto [p, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (ec != std::errc() || value < INT32_MIN || value > INT32_MAX) return fit::none;
    if (spaces == padding) return fit::whole;
    return spaces < padding ? fit::prefix : fit::none;
}

// A real in fixed notation right-aligned in `width` with `decimals` decimals.
fit match_fixed(std::string_view token, std::size_t width, std::size_t decimals) {
    const std::size_t spaces = leading_spaces(token);
    const std::string_view body = token.substr(spaces);
    bool at_end = false;
    std::size_t i = integer_part(body, 0, at_end);
    if (i == std::string_view::npos) return fit::none;
    bool whole_body = false;
    if (!at_end) {
        if (decimals == 0) {
            if (i != body.size()) return fit::none;
            whole_body = true;
        } else if (i < body.size()) {
            if (body[i] != '.') return fit::none;
            const std::size_t end = skip_digits(body, i + 1);
            if (end != body.size() || end - (i + 1) > decimals) return fit::none;
            whole_body = end - (i + 1) == decimals;
        }
    }
    if (body.size() > 48) return fit::none;  // 36 integer digits at most below 10^36
    const std::size_t padding = body.size() < width ? width - body.size() : 0;
    if (whole_body) return spaces == padding ? fit::whole : fit::none;
    // Cut short: the spaces must leave room for what is there.
    return spaces == 0 || spaces + body.size() < width ? fit::prefix : fit::none;
}

// The scientific form from 10^36 up: a sign place (space or minus), a nonzero digit, a
// point, 17 decimals, E, a sign and 4 digits.
fit match_scientific(std::string_view token) {
    static constexpr std::size_t kLength = 2 + 1 + kScientificDecimals + 2 + kExponentDigits;
    if (token.empty()) return fit::prefix;
    if (token[0] != ' ' && token[0] != '-') return fit::none;
    for (std::size_t i = 1; i < token.size(); ++i) {
        const char c = token[i];
        bool ok;
        if (i == 1) ok = c >= '1' && c <= '9';
        else if (i == 2) ok = c == '.';
        else if (i < 3 + kScientificDecimals) ok = is_digit(c);
        else if (i == 3 + kScientificDecimals) ok = c == 'E';
        else if (i == 4 + kScientificDecimals) ok = c == '+' || c == '-';
        else ok = i < kLength && is_digit(c);
        if (!ok) return fit::none;
    }
    return token.size() == kLength ? fit::whole : fit::prefix;
}

struct field_rule {
    std::string_view label;
    bool integer;
    std::size_t width, decimals;
    std::string parameter_fields::*field;
};

constexpr field_rule kFields[] = {
    {"K:", true, 0, 0, &parameter_fields::capacity},
    {" G:", false, 12, 8, &parameter_fields::goal},
    {" E:", true, 0, 0, &parameter_fields::error_level},
    {" M:", false, 5, 3, &parameter_fields::mutation},
    {" CI:", false, 5, 3, &parameter_fields::crossover},
    {" T:", false, 5, 3, &parameter_fields::transcription},
    {kFomLabel, false, 8, 3, &parameter_fields::fom},
};

// How a token fits its field; `cut` when the text ends inside or right after it. A cut
// token is known only when no longer token of the field could begin with it.
fit match_field(const field_rule& rule, std::string_view token, bool cut) {
    if (rule.integer) {
        const fit f = match_integer(token, rule.width);
        if (!cut) return f == fit::whole ? fit::whole : fit::none;
        return f == fit::none ? fit::none : fit::prefix;  // more digits may have followed
    }
    const fit fixed = match_fixed(token, rule.width, rule.decimals);
    const fit scientific = match_scientific(token);
    if (!cut) return fixed == fit::whole || scientific == fit::whole ? fit::whole : fit::none;
    if (fixed == fit::whole && scientific == fit::none) return fit::whole;
    return fixed != fit::none || scientific != fit::none ? fit::prefix : fit::none;
}

std::string_view strip_padding(std::string_view token) {
    token.remove_prefix(leading_spaces(token));
    return token;
}

// A stored text without the CR LF that overwrote its end; `cut` tells whether it was.
std::optional<std::string_view> kept_text(std::string_view text, bool& cut) {
    cut = text.size() > kKeptWhenCut;
    if (!cut) return text;
    if (text.substr(kKeptWhenCut) != std::string_view("\r\n").substr(0, text.size() - kKeptWhenCut))
        return std::nullopt;
    return text.substr(0, kKeptWhenCut);
}

}  // namespace

std::optional<parameter_fields> parse_parameter_text(std::string_view stored) {
    parameter_fields fields;
    if (!parse_parameter_text(stored, fields)) return std::nullopt;
    return fields;
}

std::optional<outcome_fields> parse_outcome_text(std::string_view text) {
    outcome_fields fields;
    if (!parse_outcome_text(text, fields)) return std::nullopt;
    return fields;
}

namespace {

// The fields of a text as far as it goes; `cut` when it may end inside a field or label.
bool parse_fields(std::string_view text, bool cut, parameter_fields& fields) {
    for (const field_rule& rule : kFields) (fields.*rule.field).clear();
    std::size_t at = 0;
    for (std::size_t f = 0; f < std::size(kFields); ++f) {
        const field_rule& rule = kFields[f];
        const std::string_view rest = text.substr(at);
        if (rest.substr(0, rule.label.size()) != rule.label) {
            // Only the cut may end a text inside a label.
            if (cut && rule.label.substr(0, rest.size()) == rest) return true;
            return false;
        }
        at += rule.label.size();
        // The token runs to the next label, which starts with the first space after a digit.
        std::size_t end = at + leading_spaces(text.substr(at));
        while (end < text.size() && text[end] != ' ') ++end;
        const bool last = f + 1 == std::size(kFields);
        const bool reaches_end = end == text.size();
        if (!reaches_end && last) return false;  // something after the figure of merit
        const std::string_view token = text.substr(at, end - at);
        const fit found = match_field(rule, token, cut && reaches_end);
        if (found == fit::none) return false;
        if (found == fit::prefix) return true;  // the cut took the rest of this field
        (fields.*rule.field).assign(strip_padding(token));
        at = end;
        if (reaches_end && !last) {
            if (!cut) return false;
            return true;
        }
    }
    return true;
}

}  // namespace

bool parse_parameter_text(std::string_view stored, parameter_fields& fields) {
    bool cut = false;
    const std::optional<std::string_view> kept = kept_text(stored, cut);
    return kept && parse_fields(*kept, cut, fields);
}

bool parse_settings_text(std::string_view settings, parameter_fields& fields) {
    if (settings.find(kFomLabel) != std::string_view::npos) return false;
    // Read as a text cut right after its FOM label: every field before it must be whole.
    return parse_fields(std::string(settings) + std::string(kFomLabel), true, fields) && fields.fom.empty() &&
           !fields.transcription.empty();
}

bool parse_outcome_text(std::string_view text, outcome_fields& fields) {
    const bool achieved = text.substr(0, kAchieved.size()) == kAchieved;
    if (!achieved && text.substr(0, kMissed.size()) != kMissed) return false;
    const std::string_view token = text.substr((achieved ? kAchieved : kMissed).size());
    const fit found = achieved ? match_integer(token, 6) : match_fixed(token, 16, 0);
    if (found != fit::whole) return false;
    fields.achieved = achieved;
    fields.generation_or_limit.assign(strip_padding(token));
    return true;
}

std::string_view settings_text(std::string_view text) {
    if (text.size() > kKeptWhenCut) text = text.substr(0, kKeptWhenCut);
    const std::size_t fom = text.rfind(kFomLabel);
    if (fom != std::string_view::npos) return text.substr(0, fom);
    // The cut may have left the start of the label.
    for (std::size_t n = kFomLabel.size() - 1; n > 0; --n)
        if (text.size() >= n && text.substr(text.size() - n) == kFomLabel.substr(0, n))
            return text.substr(0, text.size() - n);
    return text;
}

}  // namespace reading
