// The number syntax of answers and arguments against a slow reference of its rules, and
// the round trip of every real that parses: written with 18 digits and read back, it
// gives the same REAL.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "numeric/number_syntax.hpp"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int hex_value(char c) { return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// The integer rule, written out the long way: magnitude by digit string comparison.
std::optional<std::int64_t> reference_integer(std::string_view t) {
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    std::int64_t value = 0;
    if (!t.empty() && t[0] == '$') {
        t.remove_prefix(1);
        if (t.empty()) return std::nullopt;
        for (char c : t)
            if (!is_hex(c)) return std::nullopt;
        while (t.size() > 1 && t[0] == '0') t.remove_prefix(1);
        if (t.size() > 8) return std::nullopt;
        std::uint32_t pattern = 0;
        for (char c : t) pattern = pattern * 16 + static_cast<std::uint32_t>(hex_value(c));
        if (negative) pattern = 0u - pattern;
        return static_cast<std::int32_t>(pattern);
    }
    if (t.empty()) return std::nullopt;
    for (char c : t)
        if (!is_digit(c)) return std::nullopt;
    while (t.size() > 1 && t[0] == '0') t.remove_prefix(1);
    if (t.size() > 10 || (t.size() == 10 && t > std::string_view("2147483647"))) return std::nullopt;
    for (char c : t) value = value * 10 + (c - '0');
    return negative ? -value : value;
}

// Whether the text has the shape of a real, and the decimal exponent of its leading digit.
struct real_shape {
    bool valid = false;
    bool zero = true;
    long long magnitude = 0;    // decimal exponent of the first non-zero digit, with the exponent
    std::size_t digits = 0;     // digits from the first non-zero one on
};

real_shape reference_shape(std::string_view t) {
    real_shape s;
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    long long integer_digits = 0;  // significant digits before the point
    long long zeros_after_point = 0;
    bool seen = false;
    for (; i < t.size() && is_digit(t[i]); ++i) {
        seen = true;
        if (!s.zero || t[i] != '0') {
            s.zero = false;
            ++integer_digits;
            ++s.digits;
        }
    }
    if (i < t.size() && t[i] == '.') {
        seen = true;
        for (++i; i < t.size() && is_digit(t[i]); ++i) {
            if (s.zero && t[i] == '0') {
                ++zeros_after_point;
            } else {
                s.zero = false;
                ++s.digits;
            }
        }
    }
    if (!seen) return s;
    long long exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        const std::optional<std::int64_t> e = reference_integer(t.substr(i + 1));
        if (!e || *e < -4998 || *e > 4998) return s;
        exponent = *e;
        i = t.size();
    }
    if (i != t.size()) return s;
    s.valid = true;
    s.magnitude = (integer_digits > 0 ? integer_digits - 1 : -zeros_after_point - 1) + exponent;
    return s;
}

void check_integer(std::string_view text) {
    const std::optional<std::int32_t> got = parse_integer(text);
    const std::optional<std::int64_t> want = reference_integer(text);
    FUZZ_CHECK(got.has_value() == want.has_value());
    if (got) FUZZ_CHECK(*got == *want);
}

void check_real(std::string_view text) {
    const std::optional<WORKING> got = parse_real(text);
    const real_shape shape = reference_shape(text);
    if (!shape.valid) {
        FUZZ_CHECK(!got);
        return;
    }
    if (!got) {
        // Only overflow of the working format makes a well-formed real no number.
        FUZZ_CHECK(!shape.zero && (shape.magnitude >= 4931 || shape.digits >= 4932));
        return;
    }
    FUZZ_CHECK(std::isfinite(*got));
    if (shape.zero) FUZZ_CHECK(*got == 0);
    if (!storable(*got)) return;

    const REAL stored(*got);
    char written[64];
    std::snprintf(written, sizeof written, "%.17Le", static_cast<WORKING>(stored));
    const std::optional<WORKING> again = parse_real(written);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(REAL(*again).bytes() == stored.bytes());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_integer(text);
    check_real(text);
    return 0;
}
