#pragma once
// The 48-bit stored real: six bytes, exponent byte first (bias 129, 0 = zero),
// a 39-bit fraction with an implicit leading one, the sign in bit 7 of byte 5.
#include <array>
#include <cstdint>
#include <limits>
#include <type_traits>

using BYTE_MAP_ = std::array<std::uint8_t, 6>;  // storage order: exponent byte first, sign in byte 5
using WORKING = long double;                    // x87 extended: 64-bit significand

static_assert(sizeof(long double) >= 10 && std::numeric_limits<long double>::digits == 64,
              "the working precision must be the 80-bit x87 extended format");

// Rounds to 40 significant bits on the single guard bit (halves away from zero);
// values below 2^-128 flush to +0 before rounding; runtime error 205 when too large.
BYTE_MAP_ REAL_TO_BYTES(WORKING x);

// Exact; an exponent byte of 0 reads as +0 whatever the other bytes hold.
WORKING BYTES_TO_REAL(const BYTE_MAP_& b);

// A stored real: assigning rounds, reading widens, copying moves the six bytes untouched.
class REAL {
public:
    REAL() = default;
    REAL(WORKING x) : bytes_(REAL_TO_BYTES(x)) {}               // NOLINT: implicit by design
    operator WORKING() const { return BYTES_TO_REAL(bytes_); }  // NOLINT: implicit by design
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
