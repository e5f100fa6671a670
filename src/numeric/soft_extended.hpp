#pragma once
// The extended format done in integers: a 64-bit significand with an explicit leading bit
// and a 15-bit biased exponent, laid out as the x87 holds it in memory, every operation
// rounded to nearest with ties to even at 64 bits. It gives the x87's results bit for bit
// for the values and operations the program uses (gradual underflow, overflow to
// infinity, signed zeros, the x87's choice of NaN), so a build on a machine without the
// x87 behaves exactly as one with it.
//
// The operations on normal values with a normal result are inline, in 64-bit integers;
// zeros, denormals, infinities, NaN and results outside the normal range take the general
// routines of soft_extended.cpp. Conversions from and to long double live apart, in
// soft_extended_long_double.cpp, so that the program links none of the software
// arithmetic a long double wider than the x87's is done in.
#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <limits>

__extension__ typedef unsigned __int128 soft_uint128;

class soft_extended;
// For messages: the value's fields and about 21 significant digits.
std::ostream& operator<<(std::ostream& out, soft_extended x);

class soft_extended {
public:
    static constexpr int BIAS = 16383;
    static constexpr unsigned MAX_FIELD = 0x7FFF;

    constexpr soft_extended() = default;
    template <std::signed_integral T>
    constexpr soft_extended(T n) : soft_extended(of_integer(static_cast<std::int64_t>(n))) {}  // NOLINT: implicit by design
    template <std::unsigned_integral T>
    constexpr soft_extended(T n) : soft_extended(of_unsigned(static_cast<std::uint64_t>(n))) {}  // NOLINT: implicit by design
    constexpr soft_extended(double d);  // NOLINT: implicit by design; exact
    soft_extended(long double x);       // NOLINT: implicit by design; exact, or rounded once where wider

    explicit operator double() const;       // rounded to nearest, ties to even
    explicit operator long double() const;  // exact
    explicit operator std::int64_t() const; // truncated toward zero; out of range gives INT64_MIN, as the x87
    template <std::integral T>
        requires(!std::same_as<T, std::int64_t>)
    explicit operator T() const {
        return static_cast<T>(static_cast<std::int64_t>(*this));
    }

    static constexpr soft_extended from_fields(bool negative, unsigned exponent_field, std::uint64_t significand) {
        soft_extended x;
        x.significand_ = significand;
        x.sign_exponent_ = static_cast<std::uint16_t>((negative ? 0x8000u : 0u) | (exponent_field & MAX_FIELD));
        return x;
    }
    constexpr std::uint64_t significand() const { return significand_; }
    constexpr unsigned exponent_field() const { return sign_exponent_ & MAX_FIELD; }
    constexpr bool negative() const { return (sign_exponent_ & 0x8000u) != 0; }

    constexpr bool is_nan() const { return exponent_field() == MAX_FIELD && (significand_ << 1) != 0; }
    constexpr bool is_inf() const { return exponent_field() == MAX_FIELD && (significand_ << 1) == 0; }
    constexpr bool is_zero() const { return exponent_field() == 0 && significand_ == 0; }
    // A finite value above zero in magnitude with its leading bit in place: what the inline
    // paths take.
    constexpr bool is_normal() const { return exponent_field() - 1u < MAX_FIELD - 1u && (significand_ >> 63) != 0; }

    friend soft_extended operator+(soft_extended a, soft_extended b);
    friend soft_extended operator-(soft_extended a, soft_extended b);
    friend soft_extended operator*(soft_extended a, soft_extended b);
    friend soft_extended operator/(soft_extended a, soft_extended b);
    friend constexpr soft_extended operator-(soft_extended a) {
        a.sign_exponent_ ^= 0x8000u;
        return a;
    }
    friend constexpr soft_extended fabs_of(soft_extended a) {
        a.sign_exponent_ &= 0x7FFFu;
        return a;
    }
    soft_extended& operator+=(soft_extended b) { return *this = *this + b; }
    soft_extended& operator-=(soft_extended b) { return *this = *this - b; }
    soft_extended& operator*=(soft_extended b) { return *this = *this * b; }
    soft_extended& operator/=(soft_extended b) { return *this = *this / b; }

    // IEEE comparisons: NaN is unordered (every one false but !=), -0 == +0.
    friend bool operator==(soft_extended a, soft_extended b);
    friend std::partial_ordering operator<=>(soft_extended a, soft_extended b);

    // The value m * 2^q (m > 0, with `sticky` telling that a part below m's last bit was
    // cut off) rounded to the format: the one rounding every operation ends with.
    static soft_extended rounded(bool negative, soft_uint128 m, int q, bool sticky);

private:
    static constexpr std::uint64_t TOP = std::uint64_t{1} << 63;

    static constexpr soft_extended of_unsigned(std::uint64_t n);
    static constexpr soft_extended of_integer(std::int64_t n);
    static constexpr soft_extended of_double_outside_normal(double d);
    double double_outside_normal() const;

    // The inline paths: normal operands; whatever they cannot finish goes to the general
    // routines, which take every operand.
    static soft_extended sum_of_normals(soft_extended a, soft_extended b);
    static soft_extended finished(bool negative, int field, std::uint64_t kept, std::uint64_t rest, bool sticky);
    static soft_extended sum(soft_extended a, soft_extended b);
    static soft_extended difference(soft_extended a, soft_extended b);
    static soft_extended product(soft_extended a, soft_extended b);
    static soft_extended quotient(soft_extended a, soft_extended b);

    std::uint64_t significand_ = 0;
    std::uint16_t sign_exponent_ = 0;
};

// The limits of the format, as those of the x87 type.
template <>
struct std::numeric_limits<soft_extended> {
    static constexpr bool is_specialized = true;
    static constexpr bool is_signed = true;
    static constexpr bool is_integer = false;
    static constexpr bool is_exact = false;
    static constexpr bool has_infinity = true;
    static constexpr bool has_quiet_NaN = true;
    static constexpr bool has_signaling_NaN = true;
    static constexpr bool is_iec559 = true;
    static constexpr bool is_bounded = true;
    static constexpr int radix = 2;
    static constexpr int digits = 64;
    static constexpr int digits10 = 18;
    static constexpr int max_digits10 = 21;
    static constexpr int min_exponent = -16381;
    static constexpr int max_exponent = 16384;
    static constexpr int min_exponent10 = -4931;
    static constexpr int max_exponent10 = 4932;
    static constexpr float_round_style round_style = round_to_nearest;
    static constexpr soft_extended min() noexcept { return soft_extended::from_fields(false, 1, std::uint64_t{1} << 63); }
    static constexpr soft_extended max() noexcept { return soft_extended::from_fields(false, 0x7FFE, ~std::uint64_t{0}); }
    static constexpr soft_extended lowest() noexcept { return soft_extended::from_fields(true, 0x7FFE, ~std::uint64_t{0}); }
    static constexpr soft_extended epsilon() noexcept {
        return soft_extended::from_fields(false, 16383 - 63, std::uint64_t{1} << 63);
    }
    static constexpr soft_extended denorm_min() noexcept { return soft_extended::from_fields(false, 0, 1); }
    static constexpr soft_extended infinity() noexcept {
        return soft_extended::from_fields(false, 0x7FFF, std::uint64_t{1} << 63);
    }
    static constexpr soft_extended quiet_NaN() noexcept {
        return soft_extended::from_fields(false, 0x7FFF, std::uint64_t{3} << 62);
    }
    static constexpr soft_extended signaling_NaN() noexcept {
        return soft_extended::from_fields(false, 0x7FFF, (std::uint64_t{1} << 63) | 1);
    }
};

// (hi * 2^64 + lo) / d and the remainder, for d of 64 bits (its top bit set) and hi < d.
struct soft_quotient {
    std::uint64_t quotient;
    std::uint64_t remainder;
};
soft_quotient soft_divide(std::uint64_t hi, std::uint64_t lo, std::uint64_t d);
// The same without the processor's divide instruction, as machines without a 128-bit one
// take it: an estimate from the reciprocal as a double, made exact by the remainder.
soft_quotient soft_divide_by_reciprocal(std::uint64_t hi, std::uint64_t lo, std::uint64_t d);

// ---- inline definitions ----

constexpr soft_extended soft_extended::of_unsigned(std::uint64_t n) {
    if (n == 0) return {};
    const int shift = std::countl_zero(n);
    return from_fields(false, static_cast<unsigned>(BIAS + 63 - shift), n << shift);
}

constexpr soft_extended soft_extended::of_integer(std::int64_t n) {
    const std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    const soft_extended x = of_unsigned(magnitude);
    return n < 0 ? -x : x;
}

// Every double is a normal value of the format, its 53 bits at the top of the 64.
constexpr soft_extended::soft_extended(double d) {
    const auto bits = std::bit_cast<std::uint64_t>(d);
    const auto field = static_cast<unsigned>(bits >> 52) & 0x7FFu;
    if (field - 1u < 0x7FEu) [[likely]] {
        *this = from_fields((bits >> 63) != 0, field - 1023u + BIAS, TOP | (bits << 11));
    } else {
        *this = of_double_outside_normal(d);
    }
}

constexpr soft_extended soft_extended::of_double_outside_normal(double d) {
    const auto bits = std::bit_cast<std::uint64_t>(d);
    const bool negative = (bits >> 63) != 0;
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if ((bits >> 52 & 0x7FFu) == 0x7FFu)  // an infinity, or a NaN, which the x87 loads quieted
        return from_fields(negative, MAX_FIELD, fraction == 0 ? TOP : TOP | std::uint64_t{1} << 62 | fraction << 11);
    if (fraction == 0) return from_fields(negative, 0, 0);
    // A denormal double, fraction * 2^-1074.
    const int shift = std::countl_zero(fraction);
    return from_fields(negative, static_cast<unsigned>(BIAS + 63 - 1074 - shift), fraction << shift);
}

inline soft_extended::operator double() const {
    // Up to 11 bits dropped: the result is a normal double, or rounds up to infinity.
    const unsigned above_least = exponent_field() - static_cast<unsigned>(BIAS - 1022);
    if (above_least < 2046u && (significand_ >> 63) != 0) [[likely]] {
        const std::uint64_t kept = significand_ >> 11;  // 53 bits, the leading one included
        const std::uint64_t rest = significand_ & 0x7FFu;
        const std::uint64_t up = rest > 0x400u || (rest == 0x400u && (kept & 1u) != 0) ? 1 : 0;
        // The leading one adds one to the exponent field: it stands at bit 52.
        const std::uint64_t magnitude = (static_cast<std::uint64_t>(above_least) << 52) + kept + up;
        return std::bit_cast<double>(magnitude | (static_cast<std::uint64_t>(negative()) << 63));
    }
    return double_outside_normal();
}

// kept (its top bit set) with the 64 bits below it in `rest` and anything further down in
// `sticky`, the leading bit's exponent field `field`: rounded to nearest, ties to even.
inline soft_extended soft_extended::finished(bool negative, int field, std::uint64_t kept, std::uint64_t rest,
                                             bool sticky) {
    if ((rest >> 63) != 0 && ((rest << 1) != 0 || sticky || (kept & 1u) != 0)) {
        if (++kept == 0) {
            kept = TOP;
            ++field;
        }
    }
    if (field >= static_cast<int>(MAX_FIELD)) return from_fields(negative, MAX_FIELD, TOP);
    return from_fields(negative, static_cast<unsigned>(field), kept);
}

// a + b for normal operands: the larger magnitude's significand and the smaller one's
// shifted into line, as 128 bits, exact up to a distance of 64 places.
inline soft_extended soft_extended::sum_of_normals(soft_extended a, soft_extended b) {
    if (a.exponent_field() < b.exponent_field() ||
        (a.exponent_field() == b.exponent_field() && a.significand_ < b.significand_)) {
        const soft_extended t = a;
        a = b;
        b = t;
    }
    const int field = static_cast<int>(a.exponent_field());
    const int d = field - static_cast<int>(b.exponent_field());
    const std::uint64_t ma = a.significand_, mb = b.significand_;
    // b below a's last place, of weight under a quarter of it (less than half the gap
    // below a power of two): a is the nearest value.
    if (d >= 66) return a;
    if (d == 65) return soft_extended::sum(a, b);
    const std::uint64_t b_high = d >= 64 ? 0 : mb >> d;
    const std::uint64_t b_low = d == 0 ? 0 : mb << (64 - d);
    if (a.negative() == b.negative()) {
        const std::uint64_t total = ma + b_high;
        if (total >= ma) return finished(a.negative(), field, total, b_low, false);
        // A carry: 65 bits, one more place up.
        return finished(a.negative(), field + 1, TOP | (total >> 1), (total << 63) | (b_low >> 1), (b_low & 1u) != 0);
    }
    // a's magnitude is the larger: the difference is above zero unless they are equal.
    const std::uint64_t high = ma - b_high - (b_low != 0 ? 1 : 0);
    const std::uint64_t low = 0 - b_low;
    if (high == 0) return soft_extended{};  // equal magnitudes: +0 (d is 0, so low is too)
    const int shift = std::countl_zero(high);
    if (field - shift < 1) return soft_extended::sum(a, b);  // into the denormals
    if (shift == 0) return finished(a.negative(), field, high, low, false);
    return finished(a.negative(), field - shift, (high << shift) | (low >> (64 - shift)), low << shift, false);
}

inline soft_extended operator+(soft_extended a, soft_extended b) {
    if (a.is_normal() && b.is_normal()) [[likely]]
        return soft_extended::sum_of_normals(a, b);
    return soft_extended::sum(a, b);
}

inline soft_extended operator-(soft_extended a, soft_extended b) {
    if (a.is_normal() && b.is_normal()) [[likely]]
        return soft_extended::sum_of_normals(a, -b);
    return soft_extended::difference(a, b);
}

// The 128-bit product of the significands, with its leading bit at 127 or 126.
inline soft_extended operator*(soft_extended a, soft_extended b) {
    if (a.is_normal() && b.is_normal()) [[likely]] {
        const bool negative = a.negative() != b.negative();
        const soft_uint128 p = soft_uint128{a.significand_} * b.significand_;
        const auto high = static_cast<std::uint64_t>(p >> 64), low = static_cast<std::uint64_t>(p);
        const int field = static_cast<int>(a.exponent_field() + b.exponent_field()) - soft_extended::BIAS;
        if ((high >> 63) != 0) {
            if (field + 1 >= 1) return soft_extended::finished(negative, field + 1, high, low, false);
        } else if (field >= 1) {
            return soft_extended::finished(negative, field, (high << 1) | (low >> 63), low << 1, false);
        }
    }
    return soft_extended::product(a, b);
}

// 64 bits of quotient from the significands, then the half and the rest from the
// remainder.
inline soft_extended operator/(soft_extended a, soft_extended b) {
    if (a.is_normal() && b.is_normal()) [[likely]] {
        const bool negative = a.negative() != b.negative();
        const std::uint64_t ma = a.significand_, mb = b.significand_;
        // ma * 2^63 / mb when ma >= mb, ma * 2^64 / mb otherwise: 64 bits either way.
        const bool one_up = ma >= mb;
        const soft_quotient q = one_up ? soft_divide(ma >> 1, ma << 63, mb) : soft_divide(ma, 0, mb);
        const int field = static_cast<int>(a.exponent_field()) - static_cast<int>(b.exponent_field()) +
                          soft_extended::BIAS - (one_up ? 0 : 1);
        if (field >= 1) {
            // The rest as a fraction of mb: half when twice it reaches mb, more when it passes.
            const bool half = q.remainder >= mb - q.remainder;
            const bool above_half = q.remainder > mb - q.remainder;
            const std::uint64_t rest =
                half ? (above_half ? soft_extended::TOP | 1u : soft_extended::TOP) : (q.remainder != 0 ? 1u : 0u);
            return soft_extended::finished(negative, field, q.quotient, rest, false);
        }
    }
    return soft_extended::quotient(a, b);
}

inline bool operator==(soft_extended a, soft_extended b) {
    if (a.is_nan() || b.is_nan()) return false;
    return (a.significand_ == b.significand_ && a.sign_exponent_ == b.sign_exponent_) || (a.is_zero() && b.is_zero());
}

// Sign and magnitude: the magnitude orders as the exponent field, then the significand.
inline std::partial_ordering operator<=>(soft_extended a, soft_extended b) {
    if (a.is_nan() || b.is_nan()) return std::partial_ordering::unordered;
    const bool za = a.is_zero(), zb = b.is_zero();
    if (za && zb) return std::partial_ordering::equivalent;
    const bool na = a.negative() && !za, nb = b.negative() && !zb;
    if (na != nb) return na ? std::partial_ordering::less : std::partial_ordering::greater;
    const unsigned fa = a.exponent_field(), fb = b.exponent_field();
    if (fa == fb && a.significand_ == b.significand_) return std::partial_ordering::equivalent;
    const bool smaller = fa != fb ? fa < fb : a.significand_ < b.significand_;
    return smaller != na ? std::partial_ordering::less : std::partial_ordering::greater;
}

#if defined(__x86_64__)
inline soft_quotient soft_divide(std::uint64_t hi, std::uint64_t lo, std::uint64_t d) {
    std::uint64_t q, r;
    __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d) : "cc");
    return {q, r};
}
#else
inline soft_quotient soft_divide(std::uint64_t hi, std::uint64_t lo, std::uint64_t d) {
    return soft_divide_by_reciprocal(hi, lo, d);
}
#endif

inline soft_quotient soft_divide_by_reciprocal(std::uint64_t hi, std::uint64_t lo, std::uint64_t d) {
    __extension__ typedef __int128 s128;
    // The quotient to within 2^14, from the top of the numerator (lo adds under 2 units).
    const double reciprocal = 1.0 / (static_cast<double>(static_cast<std::int64_t>(d >> 1)) * 2.0);
    const double estimate = static_cast<double>(static_cast<std::int64_t>(hi >> 1)) * 0x1p65 * reciprocal;
    std::uint64_t q = estimate >= 0x1p64 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(estimate);
    // The remainder of that estimate, exact: |r| < 2^78.
    const soft_uint128 n = (soft_uint128{hi} << 64) | lo;
    s128 r = static_cast<s128>(n - soft_uint128{q} * d);
    // Its own quotient, within one.
    const double r_top = static_cast<double>(static_cast<std::int64_t>(r >> 16)) * 0x1p16;
    const auto delta = static_cast<std::int64_t>(r_top * reciprocal);
    q += static_cast<std::uint64_t>(delta);
    r -= static_cast<s128>(delta) * static_cast<s128>(d);
    while (r < 0) {
        --q;
        r += d;
    }
    while (r >= static_cast<s128>(d)) {
        ++q;
        r -= d;
    }
    return {q, static_cast<std::uint64_t>(r)};
}
