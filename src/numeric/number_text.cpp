#include "numeric/number_text.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr int kSignificantDigits = 18;
constexpr int kScientificFrom = 36;  // decimal exponent from which the scientific form is used
constexpr std::uint64_t kDigitsLow = 100000000000000000ull;  // 10^17: the smallest 18-digit number
constexpr std::uint64_t kDigitsHigh = 10 * kDigitsLow;       // 10^18

void append_aligned(std::string& out, std::string_view text, int width) {
    if (width > 0 && static_cast<std::size_t>(width) > text.size()) out.append(static_cast<std::size_t>(width) - text.size(), ' ');
    out.append(text);
}

// ---- 18 digits by integer arithmetic ----

// An unsigned integer of little-endian 64-bit limbs, enough for the extremes of the working
// range: m * 10^4951 for the smallest denormal, m * 2^16385 for the largest value (m below
// 2^64, the 18 digits' scaling included).
__extension__ typedef unsigned __int128 uint128;

class wide_unsigned {
public:
    explicit wide_unsigned(std::uint64_t value) { limb_[0] = value; }

    void multiply(std::uint64_t factor) {
        uint128 carry = 0;
        for (int i = 0; i < used_; ++i) {
            carry += static_cast<uint128>(limb_[i]) * factor;
            limb_[i] = static_cast<std::uint64_t>(carry);
            carry >>= 64;
        }
        if (carry != 0) limb_[used_++] = static_cast<std::uint64_t>(carry);
    }
    // Divides in place; true when the remainder is not 0.
    bool divide(std::uint64_t divisor) {
        uint128 rest = 0;
        for (int i = used_ - 1; i >= 0; --i) {
            rest = (rest << 64) | limb_[i];
            limb_[i] = static_cast<std::uint64_t>(rest / divisor);
            rest %= divisor;
        }
        trim();
        return rest != 0;
    }
    void shift_left(int bits) {
        const int limbs = bits / 64, rest = bits % 64;
        std::array<std::uint64_t, kLimbs> shifted{};
        for (int i = 0; i < used_; ++i) {
            shifted[i + limbs] |= limb_[i] << rest;
            if (rest != 0) shifted[i + limbs + 1] |= limb_[i] >> (64 - rest);
        }
        limb_ = shifted;
        used_ += limbs + 1;
        trim();
    }
    // Shifts in place; true when a bit shifted out was 1.
    bool shift_right(int bits) {
        if (bits >= 64 * used_) {
            bool lost = false;
            for (int i = 0; i < used_; ++i) lost |= limb_[i] != 0;
            *this = wide_unsigned(0);
            return lost;
        }
        const int limbs = bits / 64, rest = bits % 64;
        bool lost = rest != 0 && (limb_[limbs] & ((std::uint64_t{1} << rest) - 1)) != 0;
        for (int i = 0; i < limbs; ++i) lost |= limb_[i] != 0;
        for (int i = 0; i + limbs < used_; ++i) {
            const std::uint64_t low = limb_[i + limbs];
            const std::uint64_t high = i + limbs + 1 < used_ ? limb_[i + limbs + 1] : 0;
            limb_[i] = rest == 0 ? low : (low >> rest) | (high << (64 - rest));
        }
        for (int i = used_ - limbs; i < used_; ++i) limb_[i] = 0;
        used_ -= limbs;
        trim();
        return lost;
    }
    bool fits_64() const { return used_ == 1; }
    std::uint64_t low() const { return limb_[0]; }

private:
    void trim() {
        while (used_ > 1 && limb_[used_ - 1] == 0) --used_;
    }
    static constexpr int kLimbs = 264;
    std::array<std::uint64_t, kLimbs> limb_{};
    int used_ = 1;
};

constexpr std::uint64_t kTenTo19 = 10000000000000000000ull;
constexpr std::uint64_t kFiveTo27 = 7450580596923828125ull;

// base^0 .. base^(count - 1), all below 2^64.
template <std::size_t count>
constexpr std::array<std::uint64_t, count> powers(std::uint64_t base) {
    std::array<std::uint64_t, count> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < count; ++i) p[i] = p[i - 1] * base;
    return p;
}
constexpr auto kPowersOfTen = powers<20>(10);
constexpr auto kPowersOfFive = powers<28>(5);

// "00" .. "99".
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// The nine decimal digits of n below 10^9, leading zeros included.
void put_nine_digits(char* out, std::uint32_t n) {
    for (int i = 7; i >= 1; i -= 2) {
        std::memcpy(out + i, kDigitPairs.data() + 2 * (n % 100), 2);
        n /= 100;
    }
    out[0] = static_cast<char>('0' + n);
}

// Twice a value rounded to the value, ties to even: the last bit is the half, `lost` tells
// whether anything lay below it.
std::uint64_t halved_to_nearest(std::uint64_t twice, bool lost) {
    const std::uint64_t n = twice >> 1;
    const bool round_up = (twice & 1) != 0 && (lost || (n & 1) != 0);
    return n + (round_up ? 1 : 0);
}

// scaled_to_integer in 128-bit arithmetic, for the magnitudes where every step fits
// there (the progress line's, from 10^-2 to 10^44); false for the others.
bool scaled_in_128_bits(std::uint64_t m, int q, int P, std::uint64_t& n) {
    const int t = kSignificantDigits - 1 - P;
    uint128 twice;
    bool lost;
    if (t >= 0) {
        const int shift = -(q + 1);
        if (t > 19 || shift <= 0 || shift >= 128) return false;
        const uint128 product = static_cast<uint128>(m) * kPowersOfTen[static_cast<std::size_t>(t)];
        twice = product >> shift;
        lost = (product & ((static_cast<uint128>(1) << shift) - 1)) != 0;
    } else {
        // 10^u = 5^u * 2^u: the twos go into the shift.
        const int u = -t;
        const int shift = q + 1 - u;
        if (u > 27 || shift > 63 || shift <= -64) return false;
        const std::uint64_t five = kPowersOfFive[static_cast<std::size_t>(u)];
        if (shift >= 0) {
            const uint128 numerator = static_cast<uint128>(m) << shift;
            twice = numerator / five;
            lost = numerator - twice * five != 0;
        } else {
            const std::uint64_t quotient = m / five;
            lost = m - quotient * five != 0 || (quotient & ((std::uint64_t{1} << -shift) - 1)) != 0;
            twice = quotient >> -shift;
        }
    }
    n = (twice >> 64) != 0 ? 0 : halved_to_nearest(static_cast<std::uint64_t>(twice), lost);
    return true;
}

// m * 2^q * 10^(17 - P) rounded to an integer, ties to even; 0 when that does not fit in
// 64 bits (then it is above 10^18 anyway).
std::uint64_t scaled_to_integer(std::uint64_t m, int q, int P) {
    std::uint64_t n;
    if (scaled_in_128_bits(m, q, P, n)) return n;
    // Works on twice the value, so that its last bit is the half and `lost` the rest.
    wide_unsigned v(m);
    const int t = kSignificantDigits - 1 - P;
    bool lost = false;
    if (t >= 0) {
        int left = t;
        for (; left >= 19; left -= 19) v.multiply(kTenTo19);
        v.multiply(kPowersOfTen[static_cast<std::size_t>(left)]);
        if (q + 1 >= 0)
            v.shift_left(q + 1);
        else
            lost = v.shift_right(-(q + 1));
    } else {
        const int u = -t;
        const int shift = q + 1 - u;
        if (shift > 0) v.shift_left(shift);
        int left = u;
        for (; left >= 27; left -= 27) lost |= v.divide(kFiveTo27);
        lost |= v.divide(kPowersOfFive[static_cast<std::size_t>(left)]);
        if (shift < 0) lost |= v.shift_right(-shift);
    }
    if (!v.fits_64()) return 0;
    return halved_to_nearest(v.low(), lost);
}

}  // namespace

decimal_digits significant_digits(WORKING magnitude) {
    // magnitude = m * 2^q with 2^63 <= m < 2^64 (denormals normalised).
    const working_fields f = fields_of(magnitude);
    std::uint64_t m = f.significand;
    int binary_exponent = (f.exponent_field == 0 ? 1 : static_cast<int>(f.exponent_field)) - 16383;
    const int shift = std::countl_zero(m);
    m <<= shift;
    binary_exponent -= shift;
    const int q = binary_exponent - 63;
    // floor(binary_exponent * log10 2), or one less: the loop below settles P.
    int P = (binary_exponent * 78913) >> 18;
    std::uint64_t n;
    for (;;) {
        n = scaled_to_integer(m, q, P);
        if (n == 0 || n >= kDigitsHigh)
            ++P;  // 18 digits rounding up to 10^18 become 1 followed by zeros, one place up
        else if (n < kDigitsLow)
            --P;
        else
            break;
    }
    decimal_digits d{};
    put_nine_digits(d.digit, static_cast<std::uint32_t>(n / 1000000000));
    put_nine_digits(d.digit + 9, static_cast<std::uint32_t>(n % 1000000000));
    d.exponent = P;
    return d;
}

namespace {

// ---- the texts ----

// The longest real text: a sign, 37 integer digits (36 and a carry), the point and 18 places.
constexpr std::size_t kRealTextMax = 64;

std::size_t put_scientific(char* out, bool negative, const decimal_digits& d) {
    char* p = out;
    *p++ = negative ? '-' : ' ';
    *p++ = d.digit[0];
    *p++ = '.';
    std::memcpy(p, d.digit + 1, kSignificantDigits - 1);
    p += kSignificantDigits - 1;
    *p++ = 'E';
    const int e = d.exponent;
    *p++ = e < 0 ? '-' : '+';
    unsigned magnitude = static_cast<unsigned>(e < 0 ? -e : e);
    char exponent[4];
    for (int i = 3; i >= 0; --i) {
        exponent[i] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    }
    if (magnitude != 0) {  // beyond four digits: never for a stored value; written in full
        return static_cast<std::size_t>(p - out) +
               static_cast<std::size_t>(std::snprintf(p, 16, "%04d", e < 0 ? -e : e));
    }
    std::memcpy(p, exponent, 4);
    return static_cast<std::size_t>(p + 4 - out);
}

// Fixed form with `decimals` places; d is null for zero.
std::size_t put_fixed(char* out, bool negative, const decimal_digits* d, int decimals) {
    // The digits that survive rounding, with a place in front for a carry out of the
    // first: the value is kept * 10^-decimals.
    char kept[kScientificFrom + 1 + kSignificantDigits + 2];
    int count = 0;
    if (d != nullptr) {
        const int wanted = d->exponent + 1 + decimals;
        if (wanted >= 0) {
            kept[0] = '0';
            for (int i = 0; i < wanted; ++i) kept[1 + i] = i < kSignificantDigits ? d->digit[i] : '0';
            count = wanted + 1;
            if (wanted < kSignificantDigits && d->digit[wanted] >= '5') {
                int i = wanted;
                while (kept[i] == '9') kept[i--] = '0';
                ++kept[i];
            }
        }
    }
    int first = 0;
    while (first < count && kept[first] == '0') ++first;
    const char* digits = kept + first;
    int digit_count = count - first;
    char* p = out;
    if (negative) *p++ = '-';
    if (digit_count > decimals) {
        const int integer_digits = digit_count - decimals;
        std::memcpy(p, digits, static_cast<std::size_t>(integer_digits));
        p += integer_digits;
        digits += integer_digits;
        digit_count = decimals;
    } else {
        *p++ = '0';
    }
    if (decimals > 0) {
        *p++ = '.';
        std::memset(p, '0', static_cast<std::size_t>(decimals - digit_count));
        p += decimals - digit_count;
        std::memcpy(p, digits, static_cast<std::size_t>(digit_count));
        p += digit_count;
    }
    return static_cast<std::size_t>(p - out);
}

std::size_t put_real(char* out, WORKING x, int decimals) {
    if (working_isnan(x)) {
        std::memcpy(out, "NaN", 3);
        return 3;
    }
    if (working_isinf(x)) {
        std::memcpy(out, x < 0 ? "-Inf" : "Inf", x < 0 ? 4 : 3);
        return x < 0 ? 4 : 3;
    }
    const bool negative = x < 0;  // -0 is not negative
    if (x == 0) return put_fixed(out, negative, nullptr, decimals);
    const decimal_digits d = significant_digits(working_fabs(x));
    if (d.exponent >= kScientificFrom) return put_scientific(out, negative, d);
    return put_fixed(out, negative, &d, decimals);
}

}  // namespace

void append_integer(std::string& out, std::int32_t value, int width) {
    char text[12];
    char* p = text + sizeof text;
    std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--p = '-';
    append_aligned(out, std::string_view(p, static_cast<std::size_t>(text + sizeof text - p)), width);
}

void append_real(std::string& out, WORKING x, int width, int decimals) {
    if (decimals > kSignificantDigits) decimals = kSignificantDigits;
    if (decimals < 0) decimals = 0;
    char text[kRealTextMax];
    append_aligned(out, std::string_view(text, put_real(text, x, decimals)), width);
}

std::string integer_text(std::int32_t value, int width) {
    std::string s;
    append_integer(s, value, width);
    return s;
}

std::string real_text(WORKING x, int width, int decimals) {
    std::string s;
    append_real(s, x, width, decimals);
    return s;
}

namespace {
int capped(int width) { return width > static_cast<int>(STRING_CAPACITY) ? static_cast<int>(STRING_CAPACITY) : width; }
std::string cut(std::string s) {
    if (s.size() > STRING_CAPACITY) s.resize(STRING_CAPACITY);
    return s;
}
}  // namespace

std::string integer_string(std::int32_t value, int width) { return cut(integer_text(value, capped(width))); }
std::string real_string(WORKING x, int width, int decimals) { return cut(real_text(x, capped(width), decimals)); }
