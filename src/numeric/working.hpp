#pragma once
// The working precision: a 64-bit significand and a 15-bit exponent, rounded to nearest
// with ties to even. Where the processor has the x87 extended format it is the hardware
// type; elsewhere the own integer type, which gives the same bits for every operation the
// program uses. The program sees one interface: the type, its arithmetic and comparisons,
// conversions from integers and doubles, explicit conversion to double, and the functions
// below, so it computes the same values on every machine.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "numeric/soft_extended.hpp"

#ifndef GADEMO_WORKING_SOFT
#error "GADEMO_WORKING_SOFT must be defined (0: the x87 type, 1: the own type)"
#endif

#if GADEMO_WORKING_SOFT
using WORKING = soft_extended;
#else
static_assert(std::numeric_limits<long double>::digits == 64 && std::numeric_limits<long double>::max_exponent == 16384,
              "the hardware working precision is the x87 extended format; build with the own type elsewhere");
using WORKING = long double;
#endif

// A constant of the working type, made by the compiler: 1.0_w, 0x1p-128_w. It must be exact
// as a double (or it does not compile), so that its decimal is rounded once, the same way
// everywhere, and no machine converts it from a wider type while the program runs.
consteval WORKING operator""_w(long double x) {
    const auto d = static_cast<double>(x);
    if (static_cast<long double>(d) != x) throw "a working constant must be exact as a double";
    return WORKING(d);
}
consteval WORKING operator""_w(unsigned long long n) { return WORKING(n); }

// The fields of a working value as the x87 lays them out: sign, 15-bit biased exponent
// (0 for zero and denormals, 0x7FFF for infinities and NaN), significand with its
// leading bit explicit.
struct working_fields {
    bool negative;
    unsigned exponent_field;
    std::uint64_t significand;
};
working_fields fields_of(WORKING x);
WORKING from_fields(const working_fields& f);

// m * 2^q, m > 0 (`sticky`: a nonzero part below m's last bit was cut off), rounded once.
WORKING working_rounded(bool negative, soft_uint128 m, int q, bool sticky);

#if GADEMO_WORKING_SOFT
inline WORKING working_fabs(WORKING x) { return fabs_of(x); }
inline bool working_isnan(WORKING x) { return x.is_nan(); }
inline bool working_isinf(WORKING x) { return x.is_inf(); }
inline working_fields fields_of(WORKING x) { return {x.negative(), x.exponent_field(), x.significand()}; }
inline WORKING from_fields(const working_fields& f) {
    return soft_extended::from_fields(f.negative, f.exponent_field, f.significand);
}
#else
inline WORKING working_fabs(WORKING x) { return std::fabs(x); }
inline bool working_isnan(WORKING x) { return std::isnan(x); }
inline bool working_isinf(WORKING x) { return std::isinf(x); }
// The fields are read as an 8-byte and a 2-byte load, and written as one 16-byte store:
// loads that reach past the ten bytes the x87 stores, or a load that spans two stores,
// would wait for memory instead of taking the stored value on the way.
inline working_fields fields_of(WORKING x) {
    std::uint64_t significand;
    std::uint16_t se;
    std::memcpy(&significand, &x, 8);
    std::memcpy(&se, reinterpret_cast<const unsigned char*>(&x) + 8, 2);
    return {(se & 0x8000u) != 0, se & 0x7FFFu, significand};
}
inline WORKING from_fields(const working_fields& f) {
    static_assert(sizeof(WORKING) == 16);
    const unsigned se = (f.negative ? 0x8000u : 0u) | (f.exponent_field & 0x7FFFu);
    const soft_uint128 bits = (static_cast<soft_uint128>(se) << 64) | f.significand;
    WORKING x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}
#endif
inline bool working_isfinite(WORKING x) { return !working_isnan(x) && !working_isinf(x); }

inline WORKING working_rounded(bool negative, soft_uint128 m, int q, bool sticky) {
    const soft_extended s = soft_extended::rounded(negative, m, q, sticky);
    return from_fields({s.negative(), s.exponent_field(), s.significand()});
}

// x * 2^n rounded once (overflow to infinity, gradual underflow), as ldexp does.
inline WORKING working_ldexp(WORKING x, int n) {
    const working_fields f = fields_of(x);
    if (f.exponent_field == 0x7FFF || f.significand == 0) return x;
    const int field = f.exponent_field == 0 ? 1 : static_cast<int>(f.exponent_field);
    return working_rounded(f.negative, f.significand, field - 16383 - 63 + n, false);
}

// The neighbour of x in the direction of `toward` (x itself when they are equal, NaN when
// either is NaN).
WORKING working_nextafter(WORKING x, WORKING toward);

// The natural logarithm and the exponential, correctly rounded: the nearest working
// value to the exact result (ties cannot occur). ln of a negative number or NaN is NaN,
// ln 0 is -inf; exp overflows to +inf and underflows through the denormals to +0.
WORKING working_ln(WORKING x);
WORKING working_exp(WORKING x);
