#pragma once
// Helpers of the ln and exp tests: MPFR's own correctly rounded result at 64 bits (an
// independent reading: rounding to nearest at the working precision, not the program's
// truncate-and-round route), and bitwise comparison.
#include <cstdint>  // before mpfr.h

#include <mpfr.h>

#include <cstdio>
#include <string>

#include "numeric/real.hpp"

namespace lnexp_check {

// The correctly rounded result by MPFR at 64 bits, for results in the normal range.
inline WORKING reference(bool ln, WORKING x) {
    const working_fields f = fields_of(x);
    mpfr_t v;
    mpfr_init2(v, 64);
    const int field = f.exponent_field == 0 ? 1 : static_cast<int>(f.exponent_field);
    mpfr_set_uj_2exp(v, f.significand, field - 16383 - 63, MPFR_RNDN);
    if (f.negative) mpfr_neg(v, v, MPFR_RNDN);
    if (ln) mpfr_log(v, v, MPFR_RNDN);
    else mpfr_exp(v, v, MPFR_RNDN);
    WORKING result = 0;
    if (!mpfr_zero_p(v)) {
        const bool negative = mpfr_sgn(v) < 0;
        mpfr_abs(v, v, MPFR_RNDN);
        const mpfr_exp_t e = mpfr_get_exp(v);  // v = 0.1... * 2^e, 64 bits
        mpfr_mul_2si(v, v, 64 - e, MPFR_RNDN);  // an integer in [2^63, 2^64), exact
        result = working_rounded(negative, mpfr_get_uj(v, MPFR_RNDN), static_cast<int>(e) - 64, false);
    }
    mpfr_clear(v);
    return result;
}

inline bool same(WORKING a, WORKING b) {
    const working_fields x = fields_of(a), y = fields_of(b);
    return x.negative == y.negative && x.exponent_field == y.exponent_field && x.significand == y.significand;
}

inline std::string shown(WORKING x) {
    const working_fields f = fields_of(x);
    char text[48];
    std::snprintf(text, sizeof text, "%c%04X:%016llX", f.negative ? '-' : '+', f.exponent_field,
                  static_cast<unsigned long long>(f.significand));
    return text;
}

inline double stored_ln(double d) { return rounded_to_real(working_ln(d)); }

}  // namespace lnexp_check
