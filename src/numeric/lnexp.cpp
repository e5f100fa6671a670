#include <cstdint>  // before mpfr.h: it declares the intmax_t functions only then
#include <cstdlib>
#include <new>

#include <mpfr.h>

#include "numeric/lnexp_detail.hpp"
#include "numeric/working.hpp"

namespace {

using u128 = soft_uint128;

// 128 bits truncated with the rest as a sticky bit decide the rounding to 64 bits (and to
// fewer, below the normal range) exactly as the exact value does.
constexpr mpfr_prec_t kPrecision = 128;

// The library's memory comes through these, so that running out of it ends the program
// as every other allocation does (through the new handler) instead of aborting it.
void* gmp_allocate_or_end(std::size_t size) {
    for (;;) {
        if (void* p = std::malloc(size)) return p;
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) std::abort();
        handler();
    }
}
void* gmp_reallocate_or_end(void* old, std::size_t, std::size_t size) {
    for (;;) {
        if (void* p = std::realloc(old, size)) return p;
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) std::abort();
        handler();
    }
}
void gmp_free(void* p, std::size_t) { std::free(p); }

void use_own_allocation() {
    static const bool installed = [] {
        mp_set_memory_functions(gmp_allocate_or_end, gmp_reallocate_or_end, gmp_free);
        return true;
    }();
    (void)installed;
}

class mpfr_value {
public:
    mpfr_value() {
        use_own_allocation();
        mpfr_init2(v_, kPrecision);
    }
    ~mpfr_value() { mpfr_clear(v_); }
    mpfr_value(const mpfr_value&) = delete;
    mpfr_value& operator=(const mpfr_value&) = delete;
    mpfr_ptr get() { return v_; }

private:
    mpfr_t v_;
};

void set_working(mpfr_ptr v, WORKING x) {
    const working_fields f = fields_of(x);
    // significand * 2^(field - bias - 63), denormals with the field of 1.
    const int field = f.exponent_field == 0 ? 1 : static_cast<int>(f.exponent_field);
    mpfr_set_uj(v, f.significand, MPFR_RNDN);  // exact: 64 bits
    mpfr_mul_2si(v, v, field - 16383 - 63, MPFR_RNDN);
    if (f.negative) mpfr_neg(v, v, MPFR_RNDN);
}

// A finite value above 0 in magnitude truncated to 128 bits; `inexact` when it was cut.
WORKING working_of(mpfr_ptr v, bool inexact) {
    const bool negative = mpfr_sgn(v) < 0;
    mpfr_abs(v, v, MPFR_RNDN);
    const mpfr_exp_t e = mpfr_get_exp(v);  // v = 0.1xxx * 2^e
    mpfr_mul_2si(v, v, 64 - e, MPFR_RNDN);  // [2^63, 2^64) with 64 bits below the point
    const std::uint64_t high = mpfr_get_uj(v, MPFR_RNDZ);
    mpfr_frac(v, v, MPFR_RNDN);  // exact: the 64 bits below the point
    mpfr_mul_2ui(v, v, 64, MPFR_RNDN);
    const std::uint64_t low = mpfr_get_uj(v, MPFR_RNDZ);
    return working_rounded(negative, (u128{high} << 64) | low, static_cast<int>(e) - 128, inexact);
}

}  // namespace

WORKING lnexp_detail::ln_by_mpfr(WORKING x) {
    mpfr_value v;
    set_working(v.get(), x);
    const int inexact = mpfr_log(v.get(), v.get(), MPFR_RNDZ);
    if (mpfr_zero_p(v.get())) return 0.0;
    return working_of(v.get(), inexact != 0);
}

WORKING lnexp_detail::exp_by_mpfr(WORKING x) {
    mpfr_value v;
    set_working(v.get(), x);
    const int inexact = mpfr_exp(v.get(), v.get(), MPFR_RNDZ);
    return working_of(v.get(), inexact != 0);
}

WORKING lnexp_detail::power_of_ten_by_mpfr(int n) {
    mpfr_value v;
    mpfr_set_ui(v.get(), 10, MPFR_RNDN);
    const int inexact = mpfr_pow_si(v.get(), v.get(), n, MPFR_RNDZ);
    return working_of(v.get(), inexact != 0);
}

WORKING working_ln(WORKING x) {
    if (working_isnan(x)) return x + x;
    if (x < 0) return WORKING(0) / WORKING(0);
    if (x == 0) return -WORKING(1) / WORKING(0);
    if (working_isinf(x)) return x;
    return lnexp_detail::ln_by_mpfr(x);
}

WORKING working_exp(WORKING x) {
    if (working_isnan(x)) return x + x;
    if (working_isinf(x)) return x < 0 ? WORKING(0) : x;
    if (x == 0) return 1;
    // Beyond these the result is infinite or below half the smallest denormal.
    if (x > 11357) return WORKING(1) / WORKING(0);
    if (x < -11400) return 0;
    return lnexp_detail::exp_by_mpfr(x);
}
