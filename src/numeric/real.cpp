/*
 * Converts between the 80-bit working format and the six stored bytes by taking bit patterns apart
 * and reassembling them, with no floating-point arithmetic. On the way out a value is split,
 * rebiased, rounded and packed; on the way back the working value is built directly from the
 * bytes. The inline conversions in the header come here for values they cannot settle themselves.
 */
#include "numeric/real.hpp"

#include <cstring>

#include "numeric/runtime_error.hpp"

namespace {

constexpr int kBias = 129;
constexpr int kWorkingBias = 16383;

struct working_parts {
    std::uint64_t significand;  // explicit leading bit at bit 63
    int exponent_field;         // biased by 16383; 0 for zero and denormals
    bool negative;
};

working_parts split(WORKING x) {
    unsigned char raw[sizeof(WORKING)];
    std::memcpy(raw, &x, sizeof raw);
    working_parts p{};
    // x87 layout, little-endian: significand in bytes 0..7, exponent and sign in bytes 8 and 9,
    // padding after that.
    std::memcpy(&p.significand, raw, 8);
    const unsigned se = static_cast<unsigned>(raw[8]) | (static_cast<unsigned>(raw[9]) << 8);
    p.exponent_field = static_cast<int>(se & 0x7FFFu);
    p.negative = (se & 0x8000u) != 0;
    return p;
}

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
    const working_parts p = split(x);
    // Zero and working denormals lie far below 2^-128: both store as +0.
    if (p.exponent_field == 0 || p.significand == 0) return {};
    // For example 1.0 has field 16383 and gets exponent byte 129.
    int e = p.exponent_field - kWorkingBias + kBias;
    if (e <= 0) return {};  // underflow is decided before rounding, and loses the sign
    // Infinities and NaN, with field 32767, end here too.
    if (e >= 256) RUNTIME_ERROR(205);
    std::uint64_t kept = p.significand >> 24;  // the implicit one and 39 fraction bits
    kept += (p.significand >> 23) & 1u;        // one guard bit; the rest is ignored
    // Forty ones plus the guard bit carry to 2^40: halve, raise the exponent, and check the upper
    // limit again, since 255 may just have become 256.
    if (kept == (std::uint64_t{1} << 40)) {
        kept >>= 1;
        if (++e == 256) RUNTIME_ERROR(205);
    }
    return pack(e, kept & ((std::uint64_t{1} << 39) - 1), p.negative);
}

WORKING BYTES_TO_REAL(const BYTE_MAP_& b) {
    if (b[0] == 0) return 0.0L;
    const std::uint64_t fraction = static_cast<std::uint64_t>(b[1]) | (static_cast<std::uint64_t>(b[2]) << 8) |
                                   (static_cast<std::uint64_t>(b[3]) << 16) |
                                   (static_cast<std::uint64_t>(b[4]) << 24) |
                                   (static_cast<std::uint64_t>(b[5] & 0x7Fu) << 32);
    // The 39 fraction bits move to bits 24..62, below the explicit leading one that the stored
    // form leaves out.
    const std::uint64_t significand = (std::uint64_t{1} << 63) | (fraction << 24);
    const unsigned se = static_cast<unsigned>(b[0] - kBias + kWorkingBias) | ((b[5] & 0x80u) ? 0x8000u : 0u);
    unsigned char raw[sizeof(WORKING)] = {};
    std::memcpy(raw, &significand, 8);
    raw[8] = static_cast<unsigned char>(se);
    raw[9] = static_cast<unsigned char>(se >> 8);
    WORKING x;
    std::memcpy(&x, raw, sizeof x);
    return x;
}

double real_detail::rounded_by_exact_path(WORKING x) { return real_value(REAL_TO_BYTES(x)); }
