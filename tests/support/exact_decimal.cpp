/*
 * Turns an extended-precision value into its exact decimal digits and writes number text from
 * them. A finite binary fraction has a finite decimal expansion, so exact_decimal_of works in
 * whole numbers and loses nothing. significant_digits rounds that expansion to 18 digits, and
 * real_text lays these out in fixed or exponent form. Fixed text is therefore rounded twice: to 18
 * digits, then to the decimals.
 */
#include "support/exact_decimal.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// A natural number in base 10^9, least significant limb first.
using big_natural = std::vector<std::uint32_t>;
constexpr std::uint32_t kLimb = 1000000000u;

void multiply(big_natural& n, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : n) {
        // The product stays below 10^9 * 2^32 plus a carry, within 64 bits. The last carry can
        // exceed a limb, hence the loop below: 999999999 * 1220703125 leaves 1220703123, pushed as
        // 220703123 and then 1.
        const std::uint64_t t = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(t % kLimb);
        carry = t / kLimb;
    }
    while (carry > 0) {
        n.push_back(static_cast<std::uint32_t>(carry % kLimb));
        carry /= kLimb;
    }
}

// n * base^count, in factors that keep every product within 64 bits.
void multiply_by_power(big_natural& n, std::uint32_t base, std::uint32_t chunk_factor, int chunk, long count) {
    // chunk_factor must equal base^chunk. 5^30 takes two steps by 5^13 and one by the rest, 5^4 =
    // 625.
    for (; count >= chunk; count -= chunk) multiply(n, chunk_factor);
    std::uint32_t rest = 1;
    for (; count > 0; --count) rest *= base;
    multiply(n, rest);
}

std::string decimal_text(const big_natural& n) {
    std::string s = std::to_string(n.back());
    for (auto i = n.size() - 1; i-- > 0;) {
        char limb[16];
        std::snprintf(limb, sizeof limb, "%09u", n[i]);
        s += limb;
    }
    return s;
}

}  // namespace

exact_decimal exact_decimal_of(WORKING x) {
    exact_decimal d;
    if (x == 0.0L) return d;
    // x = M * 2^q with M the 64-bit significand, read from the fields.
    const working_fields f = fields_of(x);
    const std::uint64_t M = f.significand;
    // M is taken as an integer, so its 63 fraction bits come off the exponent; a field of 0 has
    // the scale of field 1. For 1.0 the field is 16383 and q is -63, and n becomes 2^63 * 5^63 =
    // 10^63.
    const long q = (f.exponent_field == 0 ? 1L : static_cast<long>(f.exponent_field)) - 16383L - 63L;
    big_natural n{static_cast<std::uint32_t>(M % kLimb), static_cast<std::uint32_t>(M / kLimb % kLimb),
                  static_cast<std::uint32_t>(M / kLimb / kLimb)};
    while (n.size() > 1 && n.back() == 0) n.pop_back();
    // For q < 0, x = M * 5^-q / 10^-q.
    if (q >= 0)
        multiply_by_power(n, 2, 1u << 29, 29, q);
    else
        multiply_by_power(n, 5, 1220703125u, 13, -q);
    d.digits = decimal_text(n);
    // Taken before the trailing zeros go, since they count as places: for 1.0 the 64 digits give
    // 64 - 1 - 63 = 0.
    d.exponent = static_cast<int>(d.digits.size()) - 1 + static_cast<int>(q < 0 ? q : 0);
    while (d.digits.back() == '0') d.digits.pop_back();
    return d;
}

namespace plain {


namespace {

// Adds one to a string of decimal digits; an empty string becomes "1".
void increment(std::string& digits) {
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
    if (i < 0)
        digits.insert(digits.begin(), '1');
    else
        ++digits[static_cast<std::size_t>(i)];
}

std::string aligned(std::string text, int width) {
    if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

// Fixed form: the magnitude rounded to the decimals as the integer |x| * 10^decimals,
// then split at the point.
std::string fixed(bool negative, const digits18* r, int decimals) {
    std::string scaled;
    if (r != nullptr) {
        // For 12.345 with 2 decimals this is 1 + 1 + 2 = 4: 1234 is kept and the next digit, 5,
        // raises it to 1235, so 12.35. At 0 nothing is kept, yet 0.06 with 1 decimal still rounds
        // to 0.1.
        const int count = r->exponent + 1 + decimals;  // digits kept; below 0 none is
        for (int i = 0; i < count; ++i) scaled.push_back(i < 18 ? r->digit[static_cast<std::size_t>(i)] : '0');
        if (count >= 0 && count < 18 && r->digit[static_cast<std::size_t>(count)] >= '5') increment(scaled);
    }
    scaled.erase(0, std::min(scaled.find_first_not_of('0'), scaled.size()));
    const auto places = static_cast<std::size_t>(decimals);
    // Leaves at least one digit before the point: 1 with 2 decimals becomes 001, then 0.01. A
    // negative value that rounds to zero keeps its sign, as in -0.00.
    if (scaled.size() < places + 1) scaled.insert(0, places + 1 - scaled.size(), '0');
    const std::size_t integer_digits = scaled.size() - places;
    std::string text = (negative ? "-" : "") + scaled.substr(0, integer_digits);
    if (decimals > 0) text += "." + scaled.substr(integer_digits);
    return text;
}

}  // namespace

digits18 significant_digits(WORKING x) {
    const exact_decimal exact = exact_decimal_of(x);
    digits18 r{exact.digits, exact.exponent};
    if (r.digit.size() > 18) {
        const char next = r.digit[18];
        const bool beyond = r.digit.find_first_not_of('0', 19) != std::string::npos;
        const bool odd = (r.digit[17] - '0') % 2 == 1;
        r.digit.resize(18);
        if (next > '5' || (next == '5' && (beyond || odd))) {
            increment(r.digit);
            // Eighteen nines become 1 and eighteen zeros; dropping the last zero and raising the
            // exponent keeps the value.
            if (r.digit.size() > 18) {
                r.digit.resize(18);
                ++r.exponent;
            }
        }
    }
    r.digit.resize(18, '0');
    return r;
}

std::string real_text(WORKING x, int width, int decimals) {
    decimals = std::clamp(decimals, 0, 18);
    if (working_isnan(x)) return aligned("NaN", width);
    if (working_isinf(x)) return aligned(x < 0 ? "-Inf" : "Inf", width);
    const bool negative = x < 0;
    if (x == 0) return aligned(fixed(negative, nullptr, decimals), width);
    const digits18 r = significant_digits(x);
    // From 10^36 up, decimals has no effect: all 18 digits are written, with a blank in place of a
    // plus sign.
    if (r.exponent < 36) return aligned(fixed(negative, &r, decimals), width);
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "E+%04d", r.exponent);
    return aligned(std::string(negative ? "-" : " ") + r.digit[0] + "." + r.digit.substr(1) + exponent, width);
}

std::string integer_text(std::int32_t value, int width) { return aligned(std::to_string(value), width); }

}  // namespace plain
