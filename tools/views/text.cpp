/*
 * Turns raw text into CSV, JSON, HTML and gnuplot forms, and checks numbers against JSON's
 * grammar. The appending functions write onto the end of the caller's string, and the returning
 * ones for CSV and JSON wrap them. CSV and HTML text goes through the reading helpers before its
 * escaping, while the JSON writer decodes the raw bytes itself.
 */
#include "views/text.hpp"

#include <array>
#include <cstdio>

#include "reading/visible.hpp"

namespace views {

void append_csv_text(std::string& out, std::string_view raw) {
    // The string may already hold earlier fields, so only the part from here on is scanned and
    // rewritten.
    const std::size_t start = out.size();
    reading::append_visible(out, raw);
    bool quote = false;
    for (std::size_t i = start; i < out.size() && !quote; ++i) quote = out[i] == ',' || out[i] == '"';
    if (!quote) return;
    // The field is copied before it is cut off, then written back with its quotes doubled: a"b
    // becomes "a""b".
    std::string text = out.substr(start);
    out.resize(start);
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

std::string csv_field(std::string_view raw) {
    std::string out;
    append_csv_field(out, raw);
    return out;
}

std::string json_string(std::string_view text) {
    std::string out;
    append_json_string(out, text);
    return out;
}

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    bool plain = true;  // printable ASCII without quote and backslash goes as it is
    // The CSV table refuses the comma, which JSON takes unescaped, so it is let back in here.
    for (const char c : text) plain &= kCsvPlain[static_cast<unsigned char>(c)] || c == ',';
    if (plain) {
        out.append(text);
        out += '"';
        return;
    }
    auto escape = [&](unsigned code) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "\\u%04X", code);
        out += hex;
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            escape(c);
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else {
            // Length 0 marks a byte that cannot lead a sequence: a continuation byte, or C0 and
            // C1, which would only start overlong forms. The size check below keeps the loop from
            // reading past the end.
            const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
            bool valid = length != 0 && c <= 0xF4 && i + length <= text.size();
            unsigned code = length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
            for (std::size_t k = 1; valid && k < length; ++k) {
                const auto b = static_cast<unsigned char>(text[i + k]);
                valid = (b & 0xC0) == 0x80;
                code = (code << 6) | (b & 0x3F);
            }
            // Overlong forms, surrogates and codes past 10FFFF have well-formed bytes but are not
            // valid UTF-8.
            if (valid)
                valid = !(length == 3 && code < 0x800) && !(length == 4 && (code < 0x10000 || code > 0x10FFFF)) &&
                        !(code >= 0xD800 && code <= 0xDFFF);
            if (!valid) {
                escape(c);  // Latin-1
                ++i;
            } else if (code >= 0x10000) {
                escape(0xD800 + ((code - 0x10000) >> 10));
                escape(0xDC00 + ((code - 0x10000) & 0x3FF));
                i += length;
            } else {
                escape(code);
                i += length;
            }
        }
    }
    out += '"';
}

bool is_json_number(std::string_view s) {
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t from = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        return i - from;
    };
    if (i < s.size() && s[i] == '-') ++i;
    // A leading zero must stand alone: for 01 the scan stops at the 1, and the final length test
    // refuses it.
    if (i < s.size() && s[i] == '0') ++i;
    else if (digits() == 0) return false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (digits() == 0) return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == s.size();
}

std::string json_number(std::string_view text) { return is_json_number(text) ? std::string(text) : "null"; }

std::string html_escape(const std::string& raw) {
    const std::string text = reading::visible_text(raw);
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string gnuplot_quoted(const std::string& visible) {
    std::string out = "'";
    for (char c : visible) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

}  // namespace views
