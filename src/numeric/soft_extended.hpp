#pragma once
// The extended format done in integers: a 64-bit significand with an explicit leading bit
// and a 15-bit biased exponent, laid out as the x87 holds it in memory, every operation
// rounded to nearest with ties to even at 64 bits. It gives the x87's results bit for bit
// for the values and operations the program uses (gradual underflow, overflow to
// infinity, signed zeros, the x87's choice of NaN), so a build on a machine without the
// x87 behaves exactly as one with it.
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
    soft_extended(T n) : soft_extended(from_integer(static_cast<std::int64_t>(n))) {}  // NOLINT: implicit by design
    template <std::unsigned_integral T>
    soft_extended(T n) : soft_extended(from_unsigned(static_cast<std::uint64_t>(n))) {}  // NOLINT: implicit by design
    soft_extended(double d);       // NOLINT: implicit by design; exact
    soft_extended(long double x);  // NOLINT: implicit by design; exact, or rounded once where wider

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
    static soft_extended from_integer(std::int64_t n);
    static soft_extended from_unsigned(std::uint64_t n);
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
