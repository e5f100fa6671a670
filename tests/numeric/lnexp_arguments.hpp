#pragma once
// Seeded arguments of ln and exp, shared by the exhaustive checks and the long check
// program: the program's own (every stored distance, minus a stored logarithm) and any
// working value of the functions' ranges.
#include <cmath>
#include <cstdint>

#include "exhaustive_support.hpp"
#include "mpfr_reference.hpp"
#include "numeric/real.hpp"

namespace lnexp_check {

// A stored distance: every REAL value above 0 alike (exponent byte 1..255, 39 random bits).
inline double random_real(exhaustive::draws& d) {
    const std::uint64_t bits = d.next();
    const int exponent = 1 + static_cast<int>(bits % 255);
    const std::uint64_t fraction = (bits >> 8) & ((std::uint64_t{1} << 39) - 1);
    return std::ldexp(static_cast<double>(fraction | (std::uint64_t{1} << 39)), exponent - 129 - 39);
}

// Any working value above 0: every exponent field alike, denormals included, 64 random bits.
inline WORKING random_positive_working(exhaustive::draws& d) {
    const auto field = static_cast<unsigned>(d.below(0x7FFF));
    const std::uint64_t significand = d.next();
    if (field == 0) return from_fields({false, 0, significand >> 1 | 1});
    return from_fields({false, field, significand | (std::uint64_t{1} << 63)});
}

// Any working value whose exponential is normal, of either sign: every binade from 2^-70
// to 2^13 alike, 64 random bits.
inline WORKING random_exp_argument(exhaustive::draws& d) {
    for (;;) {
        const bool negative = d.below(2) == 1;
        const auto field = static_cast<unsigned>(16383 - 70 + static_cast<int>(d.below(84)));
        const std::uint64_t significand = d.next() | (std::uint64_t{1} << 63);
        const WORKING x = from_fields({negative, field, significand});
        if (x > -11350 && x < 11355) return x;
    }
}

enum class family { ln_of_every_real, exp_of_minus_stored_ln, ln_of_any_working, exp_of_any_argument };

inline const char* name_of(family f) {
    switch (f) {
        case family::ln_of_every_real: return "ln_of_every_real";
        case family::exp_of_minus_stored_ln: return "exp_of_minus_stored_ln";
        case family::ln_of_any_working: return "ln_of_any_working";
        case family::exp_of_any_argument: return "exp_of_any_argument";
    }
    return "?";
}
inline bool is_ln(family f) { return f == family::ln_of_every_real || f == family::ln_of_any_working; }

// The next argument of the family.
inline WORKING argument(family f, exhaustive::draws& d) {
    switch (f) {
        case family::ln_of_every_real: return random_real(d);
        case family::exp_of_minus_stored_ln: return -WORKING(stored_ln(random_real(d)));  // -DIST, DIST = ln d stored
        case family::ln_of_any_working: return random_positive_working(d);
        case family::exp_of_any_argument: return random_exp_argument(d);
    }
    return 0;
}

}  // namespace lnexp_check
