/*
 * Two independent predicates over text held in memory, each answering true or false and leaving
 * the reaction to the caller. The UTF-8 check decodes one code point at a time and tests its
 * value. The JSON check cuts the text at each newline and hands every line to a fresh recursive
 * descent parser, whose methods share one position that only moves forward. Nothing is copied, so
 * the viewed text must outlive the call.
 */
#pragma once
// Checks of what the reader writes, for its fuzz targets: valid UTF-8 without control
// characters, and JSON that parses.
#include <cctype>
#include <cstddef>
#include <string_view>

#include "fuzz/fuzz_check.hpp"

namespace fuzz_output {

// Valid UTF-8 (no overlong form, no surrogate, at most U+10FFFF) with no C0 control, DEL
// or C1 control, except the line ends named in `allowed`.
inline bool clean_utf8(std::string_view s, std::string_view allowed) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            // `allowed` can excuse only these one-byte controls; C1 controls take two bytes and
            // are refused below whatever it holds.
            if ((c < 0x20 || c == 0x7F) && allowed.find(static_cast<char>(c)) == std::string_view::npos) return false;
            ++i;
            continue;
        }
        // Lead bytes 0x80 to 0xC1 get length 0: they are stray continuation bytes, or C0 and C1,
        // which could only start overlong two-byte forms. That is why the overlong test below
        // covers just lengths 3 and 4.
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (length == 0 || c > 0xF4 || i + length > s.size()) return false;
        unsigned code = length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        for (std::size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            code = (code << 6) | (b & 0x3F);
        }
        // Judged on the decoded value: E0 80 80 gives 0, below 0x800, so it is overlong; C2 85
        // gives 0x85, a C1 control; C2 A0 gives 0xA0 and passes.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF) || (code >= 0x80 && code < 0xA0))
            return false;
        i += length;
    }
    return true;
}

// A strict JSON value parser (RFC 8259), enough to tell valid from invalid.
class json_parser {
public:
    explicit json_parser(std::string_view s) : s_(s) {}
    // Leftover characters fail here: for "01", number() stops after the 0 and the position is 1 of
    // 2. No method skips whitespace, so only compact JSON passes.
    bool whole_value() {
        if (!value()) return false;
        return at_ == s_.size();
    }

private:
    bool value() {
        // Bounds the recursion: a value inside 64 open containers is refused. Failing returns may
        // leave the depth raised, which does no harm because a failure ends the whole parse.
        if (++depth_ > 64) return false;
        bool ok = false;
        if (at_ >= s_.size()) return false;
        const char c = s_[at_];
        if (c == '{') ok = object();
        else if (c == '[') ok = array();
        else if (c == '"') ok = string();
        else if (c == 't') ok = word("true");
        else if (c == 'f') ok = word("false");
        else if (c == 'n') ok = word("null");
        else ok = number();
        --depth_;
        return ok;
    }
    bool word(std::string_view w) {
        // substr clamps at the end of the text, so a cut-off "tru" simply compares unequal.
        if (s_.substr(at_, w.size()) != w) return false;
        at_ += w.size();
        return true;
    }
    bool digits() {
        const std::size_t from = at_;
        while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
        return at_ > from;
    }
    bool number() {
        if (at_ < s_.size() && s_[at_] == '-') ++at_;
        if (at_ < s_.size() && s_[at_] == '0') ++at_;
        else if (!digits()) return false;
        if (at_ < s_.size() && s_[at_] == '.') {
            ++at_;
            if (!digits()) return false;
        }
        if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
            ++at_;
            if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) ++at_;
            if (!digits()) return false;
        }
        return true;
    }
    // Entered with the position on the opening quote, which both callers have checked. Bytes from
    // 0x80 up pass unexamined.
    bool string() {
        ++at_;
        while (at_ < s_.size()) {
            const auto c = static_cast<unsigned char>(s_[at_++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c == '\\') {
                if (at_ >= s_.size()) return false;
                const char e = s_[at_++];
                if (e == 'u') {
                    for (int k = 0; k < 4; ++k, ++at_)
                        if (at_ >= s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[at_]))) return false;
                } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                    return false;
                }
            }
        }
        return false;
    }
    bool object() {
        ++at_;
        if (at_ < s_.size() && s_[at_] == '}') return ++at_, true;
        for (;;) {
            // Also refuses a trailing comma, since a key must follow each one.
            if (at_ >= s_.size() || s_[at_] != '"' || !string()) return false;
            if (at_ >= s_.size() || s_[at_++] != ':') return false;
            if (!value()) return false;
            if (at_ >= s_.size()) return false;
            const char c = s_[at_++];
            if (c == '}') return true;
            if (c != ',') return false;
        }
    }
    bool array() {
        ++at_;
        if (at_ < s_.size() && s_[at_] == ']') return ++at_, true;
        for (;;) {
            if (!value()) return false;
            if (at_ >= s_.size()) return false;
            const char c = s_[at_++];
            if (c == ']') return true;
            if (c != ',') return false;
        }
    }
    std::string_view s_;
    std::size_t at_ = 0;
    int depth_ = 0;
};

// Every line (ended by "\n") of a JSON Lines text is one JSON object.
inline bool json_lines(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // The last line needs its newline too, while an empty text passes.
        if (end == std::string_view::npos) return false;
        const std::string_view line = text.substr(0, end);
        if (line.empty() || line[0] != '{' || !json_parser(line).whole_value()) return false;
        text.remove_prefix(end + 1);
    }
    return true;
}

}  // namespace fuzz_output
