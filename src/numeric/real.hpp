#pragma once
// The 48-bit stored real: six bytes, exponent byte first (bias 129, 0 = zero),
// a 39-bit fraction with an implicit leading one, the sign in bit 7 of byte 5.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "numeric/working.hpp"

using BYTE_MAP_ = std::array<std::uint8_t, 6>;  // storage order: exponent byte first, sign in byte 5
static_assert(std::numeric_limits<double>::is_iec559 && std::endian::native == std::endian::little,
              "REAL values are held exactly as little-endian IEEE doubles");

// Rounds to 40 significant bits on the single guard bit (halves away from zero);
// values below 2^-128 flush to +0 before rounding; runtime error 205 when too large.
BYTE_MAP_ REAL_TO_BYTES(WORKING x);

// Exact; an exponent byte of 0 reads as +0 whatever the other bytes hold.
WORKING BYTES_TO_REAL(const BYTE_MAP_& b);

// Every REAL value (40 significant bits, 2^-128 up to below 2^127) is exact as a double,
// so the hot paths hold values as doubles: 64-bit loads and stores instead of 80-bit ones.
// These three give exactly the results of BYTES_TO_REAL and REAL_TO_BYTES.

// The value of six stored bytes, as BYTES_TO_REAL reads it.
inline double real_value(const BYTE_MAP_& b);
// The value REAL_TO_BYTES(x) stores, as a double; runtime error 205 exactly where it raises it.
inline double rounded_to_real(WORKING x);
// The bytes of a value that is exact as a REAL (as the two above return it).
inline BYTE_MAP_ bytes_of_real_value(double v);

// A stored real: assigning rounds, reading widens, copying moves the six bytes untouched.
class REAL {
public:
    REAL() = default;
    template <class T>
        requires(std::is_convertible_v<T, WORKING> && !std::is_same_v<std::remove_cvref_t<T>, REAL>)
    REAL(T x) : bytes_(bytes_of_real_value(rounded_to_real(WORKING(x)))) {}  // NOLINT: implicit by design
    operator WORKING() const { return real_value(bytes_); }                // NOLINT: implicit by design
    static REAL from_bytes(const BYTE_MAP_& b) {
        REAL r;
        r.bytes_ = b;
        return r;
    }
    BYTE_MAP_& bytes() { return bytes_; }
    const BYTE_MAP_& bytes() const { return bytes_; }

private:
    BYTE_MAP_ bytes_{};
};
static_assert(sizeof(REAL) == 6 && std::is_trivially_copyable_v<REAL>);

// ---- inline definitions ----

namespace real_detail {

constexpr std::uint64_t kFraction39 = (std::uint64_t{1} << 39) - 1;
constexpr std::uint64_t kDoubleFraction = (std::uint64_t{1} << 52) - 1;
constexpr std::uint64_t kBiasShift = 1023 - 129;  // double exponent bias minus the REAL one
// In a double holding a value of 41 or more significant bits: fraction bits 51..13 are the
// REAL's 39, bit 12 is the guard bit, bits 11..0 lie below it.
constexpr std::uint64_t kGuard = std::uint64_t{1} << 12;
constexpr std::uint64_t kBelowGuard = kGuard - 1;

// The six bytes as one little-endian integer: exponent in bits 0..7, fraction in 8..46, sign 47.
// Moved as four and two bytes, which the processor forwards from store to load; a
// six-byte copy through memory would be assembled from pieces and stall.
inline std::uint64_t load48(const BYTE_MAP_& b) {
    std::uint32_t low;
    std::uint16_t high;
    std::memcpy(&low, b.data(), 4);
    std::memcpy(&high, b.data() + 4, 2);
    return low | (std::uint64_t{high} << 32);
}
inline void store48(BYTE_MAP_& b, std::uint64_t raw) {
    const auto low = static_cast<std::uint32_t>(raw);
    const auto high = static_cast<std::uint16_t>(raw >> 32);
    std::memcpy(b.data(), &low, 4);
    std::memcpy(b.data() + 4, &high, 2);
}

// Values outside [2^-128, 2^127), and NaN: the exact path decides (zero or runtime error 205).
double rounded_by_exact_path(WORKING x);

}  // namespace real_detail

inline double real_value(const BYTE_MAP_& b) {
    using namespace real_detail;
    const std::uint64_t raw = load48(b);
    const std::uint64_t e = raw & 0xFFu;
    const std::uint64_t bits = ((raw >> 47) << 63) | ((e + kBiasShift) << 52) | (((raw >> 8) & kFraction39) << 13);
    return e == 0 ? 0.0 : std::bit_cast<double>(bits);
}

#if GADEMO_WORKING_SOFT
inline double rounded_to_real(WORKING x) {
    using namespace real_detail;
    const working_fields f = fields_of(x);
    // Exponent byte of the REAL; 0 and below (zero, denormals, underflow) store as +0.
    const int e = static_cast<int>(f.exponent_field) - 16383 + 129;
    if (e <= 0 || f.significand == 0) return 0.0;
    std::uint64_t kept = (f.significand >> 24) + ((f.significand >> 23) & 1u);  // 40 bits, one guard bit
    int stored = e;
    if (kept == (std::uint64_t{1} << 40)) {
        kept >>= 1;
        ++stored;
    }
    if (stored >= 256) [[unlikely]]
        return rounded_by_exact_path(x);  // too large, infinite or NaN: runtime error 205
    const std::uint64_t bits = (std::uint64_t{f.negative} << 63) |
                               (static_cast<std::uint64_t>(stored + static_cast<int>(kBiasShift)) << 52) |
                               ((kept & kFraction39) << 13);
    return std::bit_cast<double>(bits);
}

#else
inline double rounded_to_real(WORKING x) {
    using namespace real_detail;
    const WORKING magnitude = x < 0 ? -x : x;
    if (magnitude < 0x1p-128_w) [[unlikely]]
        return 0.0;  // underflow is decided before rounding, and loses the sign
    if (!(magnitude < 0x1p127_w)) [[unlikely]]
        return rounded_by_exact_path(x);
    // The nearest double has the same leading 41 bits as x, except when rounding to 53 bits
    // carried up into bit 12 from a value just below a multiple of 2^12 units: then the
    // truncation of x to 41 bits is one guard unit lower. (Carried up to a power of two,
    // x has 53 leading ones and rounds up to that same power of two.)
    const double nearest = static_cast<double>(x);
    std::uint64_t bits = std::bit_cast<std::uint64_t>(nearest);
    if ((bits & kBelowGuard) == 0 && (bits & kDoubleFraction) != 0 && magnitude < (nearest < 0 ? -nearest : nearest))
        bits -= kGuard;
    // Keep 40 bits; the guard bit adds one unit in the 40th place (a carry raises the exponent).
    bits = (bits & ~(kGuard | kBelowGuard)) + ((bits & kGuard) << 1);
    const double rounded = std::bit_cast<double>(bits);
    if (!((rounded < 0 ? -rounded : rounded) < 0x1p127)) [[unlikely]]
        return rounded_by_exact_path(x);
    return rounded;
}

#endif

inline BYTE_MAP_ bytes_of_real_value(double v) {
    using namespace real_detail;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    const std::uint64_t raw = ((((bits >> 52) & 0x7FFu) - kBiasShift) & 0xFFu) | (((bits >> 13) & kFraction39) << 8) |
                              ((bits >> 63) << 47);
    BYTE_MAP_ b;
    store48(b, v == 0 ? 0 : raw);
    return b;
}
