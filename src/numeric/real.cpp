#include "numeric/real.hpp"

#include <cstring>

#include "numeric/runtime_error.hpp"

namespace {

constexpr int kBias = 129;
constexpr int kWorkingBias = 16383;

BYTE_MAP_ pack(int e, std::uint64_t fraction, bool negative) {
    return {static_cast<std::uint8_t>(e),
            static_cast<std::uint8_t>(fraction),
            static_cast<std::uint8_t>(fraction >> 8),
            static_cast<std::uint8_t>(fraction >> 16),
            static_cast<std::uint8_t>(fraction >> 24),
            static_cast<std::uint8_t>(((fraction >> 32) & 0x7Fu) | (negative ? 0x80u : 0u))};
}

}  // namespace

BYTE_MAP_ REAL_TO_BYTES(WORKING x) {
    const working_fields p = fields_of(x);
    // Zero and working denormals lie far below 2^-128: both store as +0.
    if (p.exponent_field == 0 || p.significand == 0) return {};
    int e = static_cast<int>(p.exponent_field) - kWorkingBias + kBias;
    if (e <= 0) return {};  // underflow is decided before rounding, and loses the sign
    if (e >= 256) RUNTIME_ERROR(205, error_site::real_too_large);
    std::uint64_t kept = p.significand >> 24;  // the implicit one and 39 fraction bits
    kept += (p.significand >> 23) & 1u;        // one guard bit; the rest is ignored
    if (kept == (std::uint64_t{1} << 40)) {
        kept >>= 1;
        if (++e == 256) RUNTIME_ERROR(205, error_site::real_too_large);
    }
    return pack(e, kept & ((std::uint64_t{1} << 39) - 1), p.negative);
}

WORKING BYTES_TO_REAL(const BYTE_MAP_& b) {
    if (b[0] == 0) return 0.0;
    const std::uint64_t fraction = static_cast<std::uint64_t>(b[1]) | (static_cast<std::uint64_t>(b[2]) << 8) |
                                   (static_cast<std::uint64_t>(b[3]) << 16) |
                                   (static_cast<std::uint64_t>(b[4]) << 24) |
                                   (static_cast<std::uint64_t>(b[5] & 0x7Fu) << 32);
    const std::uint64_t significand = (std::uint64_t{1} << 63) | (fraction << 24);
    return from_fields({(b[5] & 0x80u) != 0, static_cast<unsigned>(b[0] - kBias + kWorkingBias), significand});
}

double real_detail::rounded_by_exact_path(WORKING x) { return real_value(REAL_TO_BYTES(x)); }

WORKING working_nextafter(WORKING x, WORKING toward) {
    if (working_isnan(x) || working_isnan(toward)) return x + toward;
    if (x == toward) return toward;
    if (x == 0) return from_fields({toward < 0, 0, 1});  // the smallest denormal
    working_fields f = fields_of(x);
    // Away from zero is one up in the magnitude's fields; toward zero one down.
    const bool away = (toward > x) != f.negative;
    if (away) {
        if (++f.significand == 0) {
            f.significand = std::uint64_t{1} << 63;
            ++f.exponent_field;
        } else if (f.exponent_field == 0 && (f.significand >> 63) != 0) {
            f.exponent_field = 1;  // the largest denormal's successor is the smallest normal
        }
    } else {
        if (f.exponent_field == 0x7FFF) {
            f = {f.negative, 0x7FFE, ~std::uint64_t{0}};  // from infinity to the largest finite
        } else if (f.significand == std::uint64_t{1} << 63 && f.exponent_field > 0) {
            f.significand = ~std::uint64_t{0};
            if (--f.exponent_field == 0) f.significand >>= 1;  // into the denormals
        } else {
            --f.significand;
        }
    }
    return from_fields(f);
}
