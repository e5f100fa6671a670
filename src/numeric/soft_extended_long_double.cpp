// The own type against long double, for the tests that compare it with the x87 and for
// messages. Where long double is wider than the x87 type (binary128 on arm64) its
// arithmetic is done in software, so this file stays out of the program: nothing the
// program calls is defined here.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>

#include "numeric/soft_extended.hpp"

namespace {

constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
constexpr std::uint64_t kQuiet = std::uint64_t{1} << 62;

}  // namespace

soft_extended::soft_extended(long double x) {
    if constexpr (LDBL_MANT_DIG == 64) {
        // The x87 format itself: the same ten bytes.
        unsigned char raw[sizeof x];
        std::memcpy(raw, &x, sizeof raw);
        std::memcpy(&significand_, raw, 8);
        sign_exponent_ = static_cast<std::uint16_t>(raw[8] | (raw[9] << 8));
    } else if constexpr (LDBL_MANT_DIG <= 53) {
        *this = soft_extended(static_cast<double>(x));
    } else {
        const bool negative = std::signbit(x);
        if (std::isnan(x)) {
            *this = from_fields(negative, MAX_FIELD, kTop | kQuiet);
        } else if (std::isinf(x)) {
            *this = from_fields(negative, MAX_FIELD, kTop);
        } else if (x == 0) {
            *this = from_fields(negative, 0, 0);
        } else {
            int e;
            const long double f = std::frexp(std::fabs(x), &e);  // [0.5, 1): at most 128 bits below the point
            const long double scaled = std::ldexp(f, 64);
            const auto high = static_cast<std::uint64_t>(scaled);
            const auto low = static_cast<std::uint64_t>(std::ldexp(scaled - static_cast<long double>(high), 64));
            *this = rounded(negative, (soft_uint128{high} << 64) | low, e - 128, false);
        }
    }
}

soft_extended::operator long double() const {
    if constexpr (LDBL_MANT_DIG == 64) {
        long double x = 0;
        unsigned char raw[sizeof x] = {};
        std::memcpy(raw, &significand_, 8);
        raw[8] = static_cast<unsigned char>(sign_exponent_);
        raw[9] = static_cast<unsigned char>(sign_exponent_ >> 8);
        std::memcpy(&x, raw, sizeof x);
        return x;
    } else if constexpr (LDBL_MANT_DIG <= 53) {
        return static_cast<double>(*this);
    } else {
        const long double sign = negative() ? -1.0L : 1.0L;
        if (is_nan()) return sign * std::numeric_limits<long double>::quiet_NaN();
        if (is_inf()) return sign * std::numeric_limits<long double>::infinity();
        if (significand_ == 0) return sign * 0.0L;
        // significand * 2^(field - bias - 63), denormals with the field of 1.
        const int field = exponent_field() == 0 ? 1 : static_cast<int>(exponent_field());
        return sign * std::ldexp(static_cast<long double>(significand_), field - BIAS - 63);
    }
}

std::ostream& operator<<(std::ostream& out, soft_extended x) {
    char text[96];
    std::snprintf(text, sizeof text, "%.21Lg [%c%04X %016llX]", static_cast<long double>(x), x.negative() ? '-' : '+',
                  x.exponent_field(), static_cast<unsigned long long>(x.significand()));
    return out << text;
}
