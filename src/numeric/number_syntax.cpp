/*
 * Turns typed text into a 32-bit integer or a working-precision real, and builds the powers of ten
 * that scale the real. A real is read left to right in one pass, and its exponent goes through the
 * integer parser, so both share one syntax for whole numbers. The text must be used up completely:
 * a stray character, even a trailing blank, gives no value. No state is kept between calls.
 */
#include "numeric/number_syntax.hpp"

#include "numeric/lnexp_detail.hpp"

namespace {

__extension__ typedef unsigned __int128 uint128;
constexpr int kExponentLimit = 4998;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::uint32_t> parse_hex_pattern(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    int significant = 0;
    for (char c : digits) {
        const int v = hex_value(c);
        if (v < 0) return std::nullopt;
        // Leading zeros are not counted, so $000000001 is accepted as 1 although it has nine
        // digits.
        if (significant > 0 || v != 0) ++significant;
        if (significant > 8) return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(v);
    }
    return value;
}

std::optional<std::uint32_t> parse_decimal_magnitude(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        if (!is_digit(c)) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so the next value * 10 + 9 stays far below 2^64 and cannot
        // wrap.
        if (value > 2147483647u) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<std::int32_t> parse_integer(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    std::optional<std::uint32_t> pattern;
    if (!text.empty() && text[0] == '$')
        pattern = parse_hex_pattern(text.substr(1));
    else
        pattern = parse_decimal_magnitude(text);
    if (!pattern) return std::nullopt;
    // Unsigned negation wraps modulo 2^32: -$FFFFFFFF gives 1. The lowest integer can only be
    // written in hexadecimal, as $80000000, since the decimal magnitude stops one short of it.
    const std::uint32_t value = negative ? 0u - *pattern : *pattern;
    return static_cast<std::int32_t>(value);
}

namespace {

// 10^n = 5^n * 2^n, with 5^n an exact integer of limbs, rounded once from its leading
// 128 bits and whether any below them is set.
WORKING positive_power_of_ten(int n) {
    constexpr int kLimbs = 190;  // 5^4998 has 11605 bits
    constexpr std::uint64_t kFiveTo27 = 7450580596923828125ull;
    std::uint64_t limb[kLimbs] = {1};
    int used = 1;
    for (int left = n; left > 0;) {
        // 5^27 is the largest power of 5 below 2^64, so each pass multiplies by as much as one
        // limb can hold.
        const int step = left < 27 ? left : 27;
        std::uint64_t factor = 1;
        for (int i = 0; i < step; ++i) factor *= 5;
        left -= step;
        uint128 carry = 0;
        for (int i = 0; i < used; ++i) {
            carry += static_cast<uint128>(limb[i]) * (step == 27 ? kFiveTo27 : factor);
            limb[i] = static_cast<std::uint64_t>(carry);
            carry >>= 64;
        }
        if (carry != 0) limb[used++] = static_cast<std::uint64_t>(carry);
    }
    if (used == 1) return working_rounded(false, limb[0], n, false);
    // The top limb is never 0, as it is only added for a nonzero carry. These two limbs therefore
    // hold at least 65 significant bits, and sticky stands for the rest.
    const uint128 top = (static_cast<uint128>(limb[used - 1]) << 64) | limb[used - 2];
    bool sticky = false;
    for (int i = 0; i < used - 2; ++i) sticky |= limb[i] != 0;
    return working_rounded(false, top, n + 64 * (used - 2), sticky);
}

}  // namespace

WORKING power_of_ten(int n) {
    if (n >= 0) return positive_power_of_ten(n);
    return lnexp_detail::power_of_ten_by_mpfr(n);
}

std::optional<WORKING> parse_real(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    WORKING accumulated = 0;
    int scale = 0;  // power of ten to apply to the accumulated digits
    bool mantissa_seen = false;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        accumulated = accumulated * 10 + static_cast<WORKING>(text[i] - '0');
        mantissa_seen = true;
    }
    if (i < text.size() && text[i] == '.') {
        // The point alone counts as a mantissa, so "." reads as 0.
        mantissa_seen = true;
        for (++i; i < text.size() && is_digit(text[i]); ++i) {
            accumulated = accumulated * 10 + static_cast<WORKING>(text[i] - '0');
            --scale;
        }
    }
    if (!mantissa_seen) return std::nullopt;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        // Takes all the remaining text: "1E" fails on the empty rest, and "1E$10" means 10^16.
        const std::optional<std::int32_t> exponent = parse_integer(text.substr(i + 1));
        if (!exponent || *exponent < -kExponentLimit || *exponent > kExponentLimit) return std::nullopt;
        scale += *exponent;
        i = text.size();
    }
    if (i != text.size()) return std::nullopt;
    if (!working_isfinite(accumulated)) return std::nullopt;
    WORKING value = accumulated;
    // Zero skips the scaling, because 0E4998 would otherwise become 0 * inf, a NaN, and be
    // refused.
    if (accumulated != 0 && scale != 0) {
        // A negative scale divides because 10^n is exact for small n while 10^-n is not: 0.1 is 1
        // / 10, rounded once.
        value = scale > 0 ? accumulated * power_of_ten(scale) : accumulated / power_of_ten(-scale);
        if (!working_isfinite(value)) return std::nullopt;
    }
    return negative ? -value : value;
}
