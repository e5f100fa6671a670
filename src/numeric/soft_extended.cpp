#include "numeric/soft_extended.hpp"

#include <bit>
#include <utility>

namespace {

using u128 = soft_uint128;

constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
constexpr std::uint64_t kQuiet = std::uint64_t{1} << 62;
constexpr int kMinNormalField = 1;

// A finite value above 0 in magnitude as m * 2^e with m's top bit set.
struct unpacked {
    bool negative;
    int e;
    std::uint64_t m;
};

unpacked unpack(soft_extended x) {
    std::uint64_t m = x.significand();
    const int field = static_cast<int>(x.exponent_field());
    int e = (field == 0 ? kMinNormalField : field) - soft_extended::BIAS - 63;
    const int shift = std::countl_zero(m);
    m <<= shift;
    e -= shift;
    return {x.negative(), e, m};
}

int leading_zeros(u128 m) {
    const auto high = static_cast<std::uint64_t>(m >> 64);
    return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<std::uint64_t>(m));
}

soft_extended infinity(bool negative) { return soft_extended::from_fields(negative, soft_extended::MAX_FIELD, kTop); }
soft_extended zero(bool negative) { return soft_extended::from_fields(negative, 0, 0); }
// The x87's answer to an invalid operation: the negative quiet NaN with no payload.
soft_extended default_nan() { return soft_extended::from_fields(true, soft_extended::MAX_FIELD, kTop | kQuiet); }

soft_extended quieted(soft_extended x) {
    return soft_extended::from_fields(x.negative(), soft_extended::MAX_FIELD, x.significand() | kQuiet);
}

// The NaN an operation with a NaN operand gives, as the x87 chooses it: a quiet one over a
// signalling one, else the larger significand (the first operand when they are equal).
soft_extended nan_of(soft_extended a, soft_extended b) {
    if (!a.is_nan()) return quieted(b);
    if (!b.is_nan()) return quieted(a);
    const bool a_quiet = (a.significand() & kQuiet) != 0, b_quiet = (b.significand() & kQuiet) != 0;
    if (a_quiet != b_quiet) return a_quiet ? a : b;
    if (a.significand() != b.significand()) return quieted(a.significand() > b.significand() ? a : b);
    return quieted(a.negative() ? b : a);
}

bool magnitude_below(const unpacked& a, const unpacked& b) { return a.e != b.e ? a.e < b.e : a.m < b.m; }

}  // namespace

soft_extended soft_extended::rounded(bool negative, u128 m, int q, bool sticky) {
    const int shift = leading_zeros(m);
    m <<= shift;
    q -= shift;
    const int field = q + 127 + BIAS;
    if (field >= kMinNormalField) {
        std::uint64_t kept = static_cast<std::uint64_t>(m >> 64);
        const auto rest = static_cast<std::uint64_t>(m);
        const bool half = (rest & kTop) != 0;
        const bool below = (rest << 1) != 0 || sticky;
        int result_field = field;
        if (half && (below || (kept & 1) != 0)) {
            if (++kept == 0) {
                kept = kTop;
                ++result_field;
            }
        }
        if (result_field >= static_cast<int>(MAX_FIELD)) return infinity(negative);
        return from_fields(negative, static_cast<unsigned>(result_field), kept);
    }
    // Below the normal range: units of the smallest denormal, 2^(1 - BIAS - 63).
    const int s = 64 + (kMinNormalField - field);
    if (s > 128) return zero(negative);  // below half the smallest denormal
    std::uint64_t kept = s >= 128 ? 0 : static_cast<std::uint64_t>(m >> s);
    const bool half = ((m >> (s - 1)) & 1) != 0;
    const u128 below_mask = (u128{1} << (s - 1)) - 1;
    const bool below = (m & below_mask) != 0 || sticky;
    if (half && (below || (kept & 1) != 0)) ++kept;
    // A carry into the top bit makes it the smallest normal value.
    return from_fields(negative, (kept & kTop) != 0 ? kMinNormalField : 0, kept);
}

double soft_extended::double_outside_normal() const {
    const std::uint64_t sign = negative() ? kTop : 0;
    if (is_nan()) return std::bit_cast<double>(sign | (std::uint64_t{0x7FF} << 52) | ((significand_ | kQuiet) << 1 >> 12));
    if (is_inf()) return std::bit_cast<double>(sign | (std::uint64_t{0x7FF} << 52));
    if (significand_ == 0) return std::bit_cast<double>(sign);
    const unpacked u = unpack(*this);
    const int field = u.e + 63 + 1023;
    if (field >= 0x7FF) return std::bit_cast<double>(sign | (std::uint64_t{0x7FF} << 52));
    // Dropped bits: 11 in the normal range, more below it.
    const int s = field >= 1 ? 11 : 11 + (1 - field);
    if (s > 64) return std::bit_cast<double>(sign);
    std::uint64_t kept = s >= 64 ? 0 : u.m >> s;
    const bool half = ((u.m >> (s - 1)) & 1) != 0;
    const bool below = (u.m & ((std::uint64_t{1} << (s - 1)) - 1)) != 0;
    if (half && (below || (kept & 1) != 0)) ++kept;
    // kept carries its leading bit into the exponent field: a carry out of the significand
    // raises the exponent (to infinity from the largest), and a denormal may become normal.
    const std::uint64_t bits = field >= 1 ? (static_cast<std::uint64_t>(field - 1) << 52) + kept : kept;
    return std::bit_cast<double>(sign | bits);
}

soft_extended::operator std::int64_t() const {
    constexpr auto kIndefinite = static_cast<std::int64_t>(kTop);
    if (is_nan() || is_inf()) return kIndefinite;
    if (significand_ == 0) return 0;
    const unpacked u = unpack(*this);
    if (u.e <= -64) return 0;
    if (u.e >= 0) return kIndefinite;  // 2^63 or more in magnitude (-2^63 is the same pattern)
    const std::uint64_t magnitude = u.m >> -u.e;
    return u.negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
}

soft_extended soft_extended::sum(soft_extended a, soft_extended b) {
    if (a.is_nan() || b.is_nan()) return nan_of(a, b);
    if (a.is_inf()) return b.is_inf() && a.negative() != b.negative() ? default_nan() : a;
    if (b.is_inf()) return b;
    if (a.is_zero() && b.is_zero()) return zero(a.negative() && b.negative());
    if (a.is_zero()) return b;
    if (b.is_zero()) return a;
    unpacked x = unpack(a), y = unpack(b);
    if (magnitude_below(x, y)) std::swap(x, y);
    // Both significands two bits below the top of 128 (room for a carry), the smaller one
    // shifted into line with the cut-off bits jammed into its last bit.
    const int d = x.e - y.e;
    const u128 big = u128{x.m} << 62;
    u128 small = u128{y.m} << 62;
    if (d >= 126) {
        small = 1;
    } else if (d > 0) {
        const bool lost = (small & ((u128{1} << d) - 1)) != 0;
        small = (small >> d) | (lost ? 1 : 0);
    }
    const u128 sum = x.negative == y.negative ? big + small : big - small;
    if (sum == 0) return zero(false);
    return soft_extended::rounded(x.negative, sum, x.e - 62, false);
}

soft_extended soft_extended::difference(soft_extended a, soft_extended b) {
    if (b.is_nan()) return nan_of(a, b);
    return sum(a, -b);
}

soft_extended soft_extended::product(soft_extended a, soft_extended b) {
    if (a.is_nan() || b.is_nan()) return nan_of(a, b);
    const bool negative = a.negative() != b.negative();
    if (a.is_inf() || b.is_inf()) return a.is_zero() || b.is_zero() ? default_nan() : infinity(negative);
    if (a.is_zero() || b.is_zero()) return zero(negative);
    const unpacked x = unpack(a), y = unpack(b);
    return soft_extended::rounded(negative, u128{x.m} * y.m, x.e + y.e, false);
}

soft_extended soft_extended::quotient(soft_extended a, soft_extended b) {
    if (a.is_nan() || b.is_nan()) return nan_of(a, b);
    const bool negative = a.negative() != b.negative();
    if (a.is_inf()) return b.is_inf() ? default_nan() : infinity(negative);
    if (b.is_inf()) return zero(negative);
    if (b.is_zero()) return a.is_zero() ? default_nan() : infinity(negative);
    if (a.is_zero()) return zero(negative);
    const unpacked x = unpack(a), y = unpack(b);
    // A 64-bit quotient of x.m * 2^63 or 2^64 by y.m, then the half and the rest from the
    // remainder, jammed below it.
    const int up = x.m >= y.m ? 63 : 64;
    const u128 numerator = u128{x.m} << up;
    const soft_quotient q =
        soft_divide(static_cast<std::uint64_t>(numerator >> 64), static_cast<std::uint64_t>(numerator), y.m);
    const u128 twice_rest = u128{q.remainder} << 1;
    const bool half = twice_rest >= y.m;
    const bool below = half ? twice_rest != y.m : twice_rest != 0;
    const u128 m = (u128{q.quotient} << 64) | (half ? u128{kTop} : 0) | (below ? 1 : 0);
    return soft_extended::rounded(negative, m, x.e - y.e - up - 64, false);
}
