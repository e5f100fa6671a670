#pragma once
// Texts in each output format: every text from a file made visible first (control
// characters and bytes that are not UTF-8 never reach an output as they are), then
// escaped as the format needs.
#include <array>
#include <string>
#include <string_view>

namespace views {

// Bytes a CSV field takes as they are: printable ASCII but the backslash, comma and quote.
inline constexpr std::array<bool, 256> kCsvPlain = [] {
    std::array<bool, 256> t{};
    for (int c = 0x20; c < 0x7F; ++c) t[static_cast<std::size_t>(c)] = c != '\\' && c != ',' && c != '"';
    return t;
}();

// A CSV field (RFC 4180): the text made visible (reading::visible_text), quoted when it
// holds a comma or a quote.
std::string csv_field(std::string_view text);
// The same appended; inline for the plain texts that most fields are (a listing writes a
// dozen a row), the others made visible and quoted by append_csv_text.
inline void append_csv_field(std::string& out, std::string_view text);
void append_csv_text(std::string& out, std::string_view text);

// A JSON string: valid UTF-8 kept as characters, written as \uXXXX escapes when not
// printable ASCII (so the line is ASCII); a byte that is not part of valid UTF-8 is taken
// as the Latin-1 character of that code.
std::string json_string(std::string_view text);
void append_json_string(std::string& out, std::string_view text);
// Whether the text is a number in JSON's grammar.
bool is_json_number(std::string_view text);
// The text when it is a JSON number, else null.
std::string json_number(std::string_view text);

// HTML: the text made visible, with & < > " ' as entities.
std::string html_escape(const std::string& text);

// A gnuplot string in single quotes, where only the quote itself needs doubling; the
// text must already be visible.
std::string gnuplot_quoted(const std::string& visible);

inline void append_csv_field(std::string& out, std::string_view text) {
    bool plain = true;
    for (const char c : text) plain &= kCsvPlain[static_cast<unsigned char>(c)];
    if (plain) out.append(text);
    else append_csv_text(out, text);
}

}  // namespace views
