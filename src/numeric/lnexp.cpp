#include <bit>
#include <cmath>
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

// ---- the second route ----
//
// What the first route (below) cannot decide comes here first: two reductions by tables and
// longer series in 128-bit products, to about 2^-108, at about three times its cost.
//
// ln x = E ln 2 + ln(m) with m in [1, 2), reduced twice by table factors chosen so that
// the rest is exact: m * k1 / 2^12 * (1 - j / 2^14) = 1 + r with |r| < 2^-14.4, found
// in integers. ln(1 + r) is its series to r^8 in 128-bit fixed point.
//
// exp x = 2^E exp(s), s = x - E ln 2 in [-0.35, 0.35], split as j1 / 2^7 + j2 / 2^14 + t
// with |t| <= 2^-15: the two table values times the series of exp t to t^7.
//
// Every step truncates at 2^-124 (a few units in all) and the tables are rounded there,
// so the results lie within 2^-108 of the exact ones (2^-104 relative for exp); the
// rounding test allows 2^-100, and whatever it cannot decide goes to MPFR.

namespace {

__extension__ typedef __int128 s128;
constexpr int kScale = 124;  // fixed point: value * 2^124

// The upper half of the 256-bit product.
inline u128 high_product(u128 a, u128 b) {
    const auto a0 = static_cast<std::uint64_t>(a), a1 = static_cast<std::uint64_t>(a >> 64);
    const auto b0 = static_cast<std::uint64_t>(b), b1 = static_cast<std::uint64_t>(b >> 64);
    const u128 p00 = u128{a0} * b0, p01 = u128{a0} * b1, p10 = u128{a1} * b0, p11 = u128{a1} * b1;
    const u128 middle = (p00 >> 64) + static_cast<std::uint64_t>(p01) + static_cast<std::uint64_t>(p10);
    return p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64);
}
// The same for signed values (floor of a * b / 2^128), without branches on the signs.
inline s128 high_product_signed(s128 a, s128 b) {
    const auto ua = static_cast<u128>(a), ub = static_cast<u128>(b);
    const auto mask_a = static_cast<u128>(a >> 127), mask_b = static_cast<u128>(b >> 127);
    return static_cast<s128>(high_product(ua, ub) - (ub & mask_a) - (ua & mask_b));
}

// floor(a * b / 2^64), signed: the product of two fixed-point values at 2^-64, truncated
// toward minus infinity.
inline std::int64_t high_half(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>((static_cast<s128>(a) * b) >> 64);
}
// 2^64 / k for k = 3..8 (ln's series), 2^64 / k! for k = 3..7 (exp's), to nearest.
constexpr std::int64_t kLnTail[6] = {6148914691236517205, 4611686018427387904, 3689348814741910323,
                                     3074457345618258603, 2635249153387078802, 2305843009213693952};
constexpr std::int64_t kExpTail[5] = {3074457345618258603, 768614336404564651, 153722867280912930,
                                      25620477880152155, 3660068268593165};

constexpr int kLnFirst = 128;          // first table of ln: by the 7 bits after the leading one
constexpr int kSecondReach = 72;       // second tables: j in -72..72
constexpr int kExpFirstReach = 46;     // first table of exp: j1 in -46..46

struct fast_tables {
    std::uint32_t k1[kLnFirst];            // round(2^12 / (1 + (i + 1/2) / 128))
    s128 ln_k1[kLnFirst];                  // -ln(k1 / 2^12)
    s128 ln_second[2 * kSecondReach + 1];  // -ln(1 - j / 2^14)
    u128 exp_first[2 * kExpFirstReach + 1];    // exp(j1 / 2^7) * 2^127
    u128 exp_second[2 * kSecondReach + 1];     // exp(j2 / 2^14) * 2^127
    u128 ln2;                                  // ln 2 * 2^124
    fast_tables();
};

// A value of the library scaled by 2^scale and rounded to an integer (|v| * 2^scale < 2^127,
// or a positive one below 2^128, whose bits the caller reads back unsigned).
s128 fixed_of(mpfr_ptr v, int scale) {
    mpfr_t t;
    mpfr_init2(t, 256);
    mpfr_mul_2si(t, v, scale, MPFR_RNDN);
    mpfr_rint(t, t, MPFR_RNDN);
    const bool negative = mpfr_sgn(t) < 0;
    mpfr_abs(t, t, MPFR_RNDN);
    mpfr_div_2ui(t, t, 64, MPFR_RNDN);
    const std::uint64_t high = mpfr_get_uj(t, MPFR_RNDZ);
    mpfr_frac(t, t, MPFR_RNDN);
    mpfr_mul_2ui(t, t, 64, MPFR_RNDN);
    const std::uint64_t low = mpfr_get_uj(t, MPFR_RNDZ);
    mpfr_clear(t);
    const auto m = static_cast<s128>((u128{high} << 64) | low);
    return negative ? -m : m;
}

// ln(n / 2^shift) or exp(n / 2^shift), negated when asked, scaled by 2^scale.
s128 table_value(bool ln, long n, int shift, bool negated, int scale) {
    mpfr_t v;
    mpfr_init2(v, 256);
    mpfr_set_si(v, n, MPFR_RNDN);
    mpfr_div_2ui(v, v, static_cast<unsigned long>(shift), MPFR_RNDN);
    if (ln) mpfr_log(v, v, MPFR_RNDN);
    else mpfr_exp(v, v, MPFR_RNDN);
    if (negated) mpfr_neg(v, v, MPFR_RNDN);
    const s128 fixed = fixed_of(v, scale);
    mpfr_clear(v);
    return fixed;
}

fast_tables::fast_tables() {
    use_own_allocation();
    for (int i = 0; i < kLnFirst; ++i) {
        // 2^12 / (1 + (i + 1/2) / 128) = 2^20 / (256 + 2i + 1), to nearest.
        const long denominator = 256 + 2 * i + 1;
        k1[i] = static_cast<std::uint32_t>(((1L << 21) / denominator + 1) / 2);
        ln_k1[i] = table_value(true, k1[i], 12, true, kScale);
    }
    for (int j = -kSecondReach; j <= kSecondReach; ++j) {
        ln_second[j + kSecondReach] = table_value(true, (1L << 14) - j, 14, true, kScale);
        exp_second[j + kSecondReach] = static_cast<u128>(table_value(false, j, 14, false, 127));
    }
    for (int j = -kExpFirstReach; j <= kExpFirstReach; ++j)
        exp_first[j + kExpFirstReach] = static_cast<u128>(table_value(false, j, 7, false, 127));
    ln2 = static_cast<u128>(table_value(true, 2, 0, false, kScale));
}

const fast_tables& tables() {
    static const fast_tables t;
    return t;
}

int bit_length(u128 a) {
    const auto high = static_cast<std::uint64_t>(a >> 64);
    if (high != 0) return 128 - std::countl_zero(high);
    return 64 - std::countl_zero(static_cast<std::uint64_t>(a));
}

// value * 2^-scale, known within `bound` units: the rounded working value when every
// value within the bound rounds to it, else nothing.
std::optional<WORKING> decided(s128 value, int scale, std::uint64_t bound) {
    const bool negative = value < 0;
    u128 a = static_cast<u128>(negative ? -value : value);
    // Normalised to bit 127: the upper 64 bits are the significand, the lower the rest,
    // and the bound moves up with them.
    const int shift = 128 - bit_length(a);
    if (shift > 62 - static_cast<int>(std::bit_width(bound))) return std::nullopt;  // too few bits below the significand
    a <<= shift;
    const auto rest = static_cast<std::uint64_t>(a);
    const std::uint64_t moved_bound = bound << shift;
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
    const std::uint64_t distance = rest > kHalf ? rest - kHalf : kHalf - rest;
    if (distance <= moved_bound) return std::nullopt;
    // Rounded here (no tie, no denormal): one up when above the half.
    std::uint64_t kept = static_cast<std::uint64_t>(a >> 64) + (rest > kHalf ? 1 : 0);
    int field = 127 - shift - scale + 16383;
    if (kept == 0) {  // carried out of the 64 bits
        kept = kHalf;
        ++field;
    }
    if (field <= 0 || field >= 0x7FFF) return std::nullopt;
    return from_fields({negative, static_cast<unsigned>(field), kept});
}

// m * 2^q with m's top bit set: the binary exponent of the value's leading bit.
struct normalised {
    std::uint64_t m;
    int e;  // value = m / 2^63 * 2^e
};
normalised normalise(const working_fields& f) {
    std::uint64_t m = f.significand;
    int e = (f.exponent_field == 0 ? 1 : static_cast<int>(f.exponent_field)) - 16383;
    const int shift = std::countl_zero(m);
    return {m << shift, e - shift};
}

}  // namespace

std::optional<WORKING> lnexp_detail::ln_second(WORKING x) {
    const fast_tables& t = tables();
    const normalised n = normalise(fields_of(x));
    if (n.m == std::uint64_t{1} << 63 && n.e == 0) return WORKING(0);  // ln 1
    const int i = static_cast<int>((n.m >> 56) & 0x7F);
    // r1 = m * k1 / 2^75 - 1, exactly, in units of 2^-75.
    const s128 r1 = static_cast<s128>(u128{n.m} * t.k1[i]) - (s128{1} << 75);
    const int j = static_cast<int>((r1 + (s128{1} << 60)) >> 61);  // r1 * 2^14 to nearest
    // r = (1 + r1)(1 - j / 2^14) - 1, exactly, in units of 2^-89; then at 2^-128.
    const s128 r = ((r1 << 14) - static_cast<s128>(j) * (s128{1} << 75) - r1 * j) << (128 - 89);
    // ln(1 + r) = r - r^2 / 2 + r^3 q(r), q = 1/3 - r/4 + ... - r^5/8: r^3 is below 2^-43,
    // so q needs only 64 bits.
    const auto r64 = static_cast<std::int64_t>(r >> 64);
    std::int64_t q = kLnTail[5];
    for (int k = 4; k >= 0; --k) q = kLnTail[k] - high_half(r64, q);
    const s128 r2 = high_product_signed(r, r);
    const s128 r3 = high_product_signed(r2, r);
    const s128 ln_1r = r - (r2 >> 1) + high_product_signed(r3, static_cast<s128>(q) << 64);  // at 2^-128
    const s128 ln_m = (ln_1r >> (128 - kScale)) + t.ln_k1[i] + t.ln_second[j + kSecondReach];
    if (n.e >= -3 && n.e <= 3)
        return decided(static_cast<s128>(n.e) * static_cast<s128>(t.ln2) + ln_m, kScale, std::uint64_t{1} << 20);
    // Far from 1: E ln 2 needs up to 14 bits more, so the sum is kept at 2^-112.
    const auto e_magnitude = static_cast<u128>(n.e < 0 ? -n.e : n.e);
    const u128 high = e_magnitude * static_cast<std::uint64_t>(t.ln2 >> 64);
    const u128 low = e_magnitude * static_cast<std::uint64_t>(t.ln2);
    const auto e_ln2 = static_cast<s128>((high << 52) + (low >> 12));
    return decided((n.e < 0 ? -e_ln2 : e_ln2) + (ln_m >> 12), 112, std::uint64_t{1} << 12);
}

std::optional<WORKING> lnexp_detail::exp_second(WORKING x) {
    const working_fields f = fields_of(x);
    const normalised n = normalise(f);
    if (n.e >= 14) return std::nullopt;  // overflows or underflows
    const fast_tables& t = tables();
    // x at 2^-112 (truncated: the loss is below 2^-112 of the result).
    const int up = n.e - 63 + 112;
    u128 magnitude = up >= 0 ? u128{n.m} << up : (up > -64 ? u128{n.m >> -up} : 0);
    const s128 fixed_x = f.negative ? -static_cast<s128>(magnitude) : static_cast<s128>(magnitude);
    // E near x / ln 2 (it need not be the nearest: the tables reach a little further).
    const double y = static_cast<double>(x) * 1.4426950408889634;
    const int E = static_cast<int>(y + (y < 0 ? -0.5 : 0.5));
    // s = x - E ln 2 at 2^-124: both products wrap, the small difference does not.
    const u128 s_wrapped = (static_cast<u128>(fixed_x) << 12) - static_cast<u128>(static_cast<s128>(E)) * t.ln2;
    const auto s = static_cast<s128>(s_wrapped);
    const int j1 = static_cast<int>((s + (s128{1} << (kScale - 8))) >> (kScale - 7));
    const s128 s1 = s - (static_cast<s128>(j1) << (kScale - 7));
    const int j2 = static_cast<int>((s1 + (s128{1} << (kScale - 15))) >> (kScale - 14));
    const s128 rest = s1 - (static_cast<s128>(j2) << (kScale - 14));
    if (j1 < -kExpFirstReach || j1 > kExpFirstReach || j2 < -kSecondReach || j2 > kSecondReach) return std::nullopt;
    // exp(rest) = 1 + rest + rest^2 / 2 + rest^3 q(rest), q = 1/3! + rest/4! + ... + rest^4/7!:
    // rest^3 is below 2^-45, so q needs only 64 bits.
    const s128 tiny = rest << (128 - kScale);  // at 2^-128
    const auto t64 = static_cast<std::int64_t>(tiny >> 64);
    std::int64_t q = kExpTail[4];
    for (int k = 3; k >= 0; --k) q = kExpTail[k] + high_half(t64, q);
    const s128 t2 = high_product_signed(tiny, tiny);
    const s128 t3 = high_product_signed(t2, tiny);
    const s128 series_less_one = tiny + (t2 >> 1) + high_product_signed(t3, static_cast<s128>(q) << 64);
    const u128 series = (u128{1} << 127) + static_cast<u128>(series_less_one >> 1);  // at 2^-127
    const u128 both = high_product(t.exp_first[j1 + kExpFirstReach], t.exp_second[j2 + kSecondReach]);  // 2^-126
    const u128 m = high_product(both, series) << 1;  // at 2^-126
    // Below the normal range or near its top the library decides.
    const int leading = bit_length(m) - 1 - 126 + E;
    if (leading <= -16382 || leading >= 16383) return std::nullopt;
    // m * 2^E is the result: at the scale 126 - E.
    return decided(static_cast<s128>(m), 126 - E, std::uint64_t{1} << 26);
}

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

// ---- the first route ----
//
// Nearly every argument is decided here, in 64-bit integer products: enough for a
// result within about 2^-78 of the exact one, which decides all but about one result in
// 10^4 (those whose exact value lies within the bound of a midpoint between two working
// values). The bounds below are worked out term by term; every step truncates toward
// minus infinity, and "unit" is the last place of the quantity named.
//
// exp x, x = +-m 2^(e - 63), e in -65..13:
//   N = |x| 256 / ln 2 to nearest, from |x| cut to 2^-50 and 2^63 / ln 2 to 64 bits: the
//   product is within 2^-40 of the quotient, so N is the nearest integer or, within 2^-40
//   of a half, the next one; r = x -+ N ln 2 / 256 has |r| <= (1/2 + 2^-40) ln 2 / 256
//   < 2^-9.52. exp x = 2^E 2^(j / 256) exp r, with +-N = 256 E + j, j in 0..255.
//   r at 2^-128: x is exact there (e >= -65) and ln 2 * 2^120 within half a unit, so
//   |error of r| <= N / 2 units < 2^-106.
//   exp r - 1 = r + r^2 q(r) + R, q = 1/2 + r/3! + ... + r^5/7!, |R| <= |r|^8/8! e^|r| < 2^-91.
//   q at 2^-63 by Horner on r cut to 2^-64 (moving q by at most 0.1 unit): every step
//   adds at most a unit and its coefficient's half unit, and multiplies what came before by
//   |r|: |error of q| < 1.2 units.
//   r^2 at 2^-80 from r cut to 2^-72: |error| < 2 * 2^-9.52 * 2^-72 + 2^-80 < 1.54 * 2^-80.
//   r^2 q at 2^-81: |error| < 2^-81 + 0.502 * 1.54 * 2^-80 + 2^-19.04 * 1.2 * 2^-63
//   < 1.57 * 2^-80, so p = r + r^2 q is exp r - 1 within 1.58 * 2^-80.
//   y = T + T p at 2^-126, T = 2^(j / 256) 2^126 within half a unit, the product within
//   3 units: |y - 2^(j / 256) exp r 2^126| < 0.51 + 2^127 * 1.58 * 2^-80 + 3 < 2^48 units.
//
// ln x, x = m 2^(e - 63):
//   ln x = e ln 2 - ln(R / 2^18) + ln(1 + z), 1 + z = m 2^-63 R / 2^18 exactly, with
//   R = 2^18 / (1 + i/256) to nearest for the i nearest to (m 2^-63 - 1) 256: the bin
//   of i reaches 2^-9 on either side of 1 + i/256 = c, and R within 2^-19 of 2^18 / c, so
//   |z| <= 2^-9 / c + 2^-19 (c + 2^-9) < 2^-9 (c >= 1 + 2^-8; the first bin, c = 1, and
//   the last, c = 2, take R exactly and only one side).
//   z at 2^-81 exactly.
//   ln(1 + z) = z - z^2/2 + z^3 q(z) + R, q = 1/3 - z/4 + ... - z^5/8,
//   |R| <= |z|^9 / 9 / (1 - |z|) < 2^-84.1.
//   q at 2^-63 by Horner on z cut to 2^-64: |error| < 1.7 units.
//   z^2 at 2^-80 from z cut to 2^-72: |error| < 2 * 2^-9 * 2^-72 + 2^-80 = 2^-79.
//   z^3 at 2^-89: |error| < 2^-89 + 2^-18 * 2^-72 + 2^-9 * 2^-79 = 1.75 * 2^-88.
//   z^3 q at 2^-89: |error| < 2^-89 + 0.335 * 1.75 * 2^-88 + 2^-27 * 1.7 * 2^-63 < 1.6 * 2^-88.
//   The tables' -ln(R / 2^18) and ln 2 at 2^-112 within half a unit (|e| ln 2's within
//   2^-99). In all, with z^2/2's 2^-80: within 1.07 * 2^-80 < 2^33 units of 2^-112.
//   The bound is absolute: near 1 (e = 0 and i = 0, e = -1 and i = 256) the result can be
//   as small as z, and the rounding test sends it on when too few of its bits are known.

namespace {

using s64 = std::int64_t;
using u64 = std::uint64_t;

constexpr int kExpBoundBits = 48;  // the bound of y, in its units: 2^48
constexpr int kLnBoundBits = 33;   // the bound of the sum

// The 64 bits of v from bit `from` up (from <= 64; the value fits them). Taken through the
// unsigned type: from an arithmetic shift GCC loses that the result is a 64-bit value and
// multiplies it in three products instead of one.
inline s64 bits_from(s128 v, int from) { return static_cast<s64>(static_cast<u128>(v) >> from); }

// floor(a * b / 2^64) of an unsigned a and a signed b.
inline s64 high_half_unsigned_signed(u64 a, s64 b) {
    const auto unsigned_high = static_cast<u64>((u128{a} * static_cast<u64>(b)) >> 64);
    return static_cast<s64>(unsigned_high - (a & static_cast<u64>(b >> 63)));
}
// -v when `negative`, else v, without a branch: the signs of the arguments come in no order.
inline s128 with_sign(bool negative, s128 v) {
    const s128 mask = -static_cast<s128>(negative);
    return (v ^ mask) - mask;
}
inline s64 with_sign(bool negative, s64 v) {
    const s64 mask = -static_cast<s64>(negative);
    return (v ^ mask) - mask;
}

// 2^63 / n to nearest, with the sign of the series of ln(1 + z) (n = 3..8).
constexpr s64 ln_coefficient(int n) {
    const auto magnitude = static_cast<s64>(((u64{1} << 63) + static_cast<u64>(n / 2)) / static_cast<u64>(n));
    return n % 2 == 1 ? magnitude : -magnitude;
}
// 2^63 / n! to nearest (n = 2..7).
constexpr s64 exp_coefficient(int n) {
    u64 factorial = 1;
    for (int k = 2; k <= n; ++k) factorial *= static_cast<u64>(k);
    return static_cast<s64>(((u64{1} << 63) + factorial / 2) / factorial);
}

constexpr int kLnBins = 257;   // i = 0..256
constexpr int kExpSteps = 256; // j = 0..255

struct first_tables {
    u128 exp2[kExpSteps];                  // 2^(j / 256) * 2^126
    s128 minus_ln_reciprocal[kLnBins];     // -ln(R / 2^18) * 2^112; 0 at i = 0, ln 2 * 2^112 at 256
    std::uint32_t reciprocal[kLnBins];     // R = 2^18 / (1 + i / 256)
    s64 ln2_high;                          // ln 2 * 2^112 = ln2_high * 2^63 + ln2_low
    s64 ln2_low;
    u128 ln2_120;                          // ln 2 * 2^120
    u64 inverse_ln2;                       // 2^63 / ln 2
    first_tables();
};

first_tables::first_tables() {
    use_own_allocation();
    mpfr_t v;
    mpfr_init2(v, 256);
    for (int j = 0; j < kExpSteps; ++j) {
        mpfr_set_si(v, j, MPFR_RNDN);
        mpfr_div_2ui(v, v, 8, MPFR_RNDN);
        mpfr_exp2(v, v, MPFR_RNDN);
        exp2[j] = static_cast<u128>(fixed_of(v, 126));
    }
    mpfr_const_log2(v, MPFR_RNDN);
    const auto ln2_112 = static_cast<u128>(fixed_of(v, 112));
    ln2_high = static_cast<s64>(ln2_112 >> 63);
    ln2_low = static_cast<s64>(ln2_112 & ((u128{1} << 63) - 1));
    ln2_120 = static_cast<u128>(fixed_of(v, 120));
    mpfr_ui_div(v, 1, v, MPFR_RNDN);
    inverse_ln2 = static_cast<u64>(fixed_of(v, 63));
    mpfr_clear(v);
    for (int i = 0; i < kLnBins; ++i) {
        // 2^18 / (1 + i / 256) = 2^26 / (256 + i), to nearest: half of 2^27 / (256 + i) truncated, rounded up.
        reciprocal[i] = static_cast<std::uint32_t>(((1L << 27) / (256 + i) + 1) / 2);
        minus_ln_reciprocal[i] = table_value(true, reciprocal[i], 18, true, 112);
    }
}

[[gnu::always_inline]] inline const first_tables& first() {
    static const first_tables t;
    return t;
}

using lnexp_detail::approximation;

// The fields of the nearest working value, when every value within the bound rounds to
// it and it is normal; else false.
inline bool rounded_if_decided(const approximation& v, working_fields& out) {
    u64 high = static_cast<u64>(v.a >> 64), low = static_cast<u64>(v.a);
    if (high == 0) return false;
    const int shift = std::countl_zero(high);
    // Moved up with the value, the bound stays below a quarter unit of the significand:
    // then no value within it lies in another binade and rounds otherwise.
    if (shift > 61 - v.bound_bits) return false;
    high = (high << shift) | (low >> 1 >> (63 - shift));
    low <<= shift;
    constexpr u64 kHalf = u64{1} << 63;
    const u64 distance = low >= kHalf ? low - kHalf : kHalf - low;
    if (distance <= u64{1} << (v.bound_bits + shift)) return false;
    u64 significand = high + (low >> 63);
    int exponent = 127 - shift - v.scale;  // of the leading bit
    if (significand == 0) {  // rounded up out of the 64 bits
        significand = kHalf;
        ++exponent;
    }
    if (exponent < -16382 || exponent > 16383) return false;  // denormal or infinite
    out = {v.negative, static_cast<unsigned>(exponent + 16383), significand};
    return true;
}

// ln x for x = m 2^(e - 63), m's leading bit set.
inline approximation ln_approximated(u64 m, int e) {
    const first_tables& t = first();
    const int i = static_cast<int>(((m >> 54) + 1) >> 1) - 256;
    const s128 z81 = static_cast<s128>(u128{m} * t.reciprocal[i]) - (s128{1} << 81);
    const auto z72 = bits_from(z81, 9);
    const auto z64 = bits_from(z81, 17);
    s64 q = ln_coefficient(8);
    q = ln_coefficient(7) + high_half(z64, q);
    q = ln_coefficient(6) + high_half(z64, q);
    q = ln_coefficient(5) + high_half(z64, q);
    q = ln_coefficient(4) + high_half(z64, q);
    q = ln_coefficient(3) + high_half(z64, q);
    const s64 z2 = high_half(z72, z72);       // z^2 2^80, below 2^62
    const s64 z3 = high_half(z2 * 2, z72);    // z^3 2^89
    const s64 z3q = high_half(z3 * 2, q);     // z^3 q 2^89
    const s128 e_ln2 = (static_cast<s128>(e * t.ln2_high) << 63) + static_cast<s128>(e) * t.ln2_low;
    const s128 sum = e_ln2 + t.minus_ln_reciprocal[i] + (z81 << 31) - (static_cast<s128>(z2) << 31) +
                     (static_cast<s128>(z3q) << 23);
    const bool negative = sum < 0;
    return {negative, static_cast<u128>(with_sign(negative, sum)), 112, kLnBoundBits};
}

// exp x for x = +-m 2^(e - 63), m's leading bit set, e in -65..13.
inline approximation exp_approximated(bool negative, u64 m, int e) {
    const first_tables& t = first();
    const int down = 13 - e;  // |x| 2^50 = m >> down
    const u64 x50 = down < 64 ? m >> down : 0;
    const auto n = static_cast<u64>((u128{x50} * t.inverse_ln2 + (u128{1} << 104)) >> 105);
    // |x| and n ln 2 / 256 at 2^-128 both wrap; their difference is below 2^-9.5.
    const auto r_magnitude = static_cast<s128>((u128{m} << (e + 65)) - n * t.ln2_120);
    const s128 r = with_sign(negative, r_magnitude);
    const s64 signed_n = with_sign(negative, static_cast<s64>(n));
    const u128 T = t.exp2[signed_n & (kExpSteps - 1)];
    const auto E = static_cast<int>(signed_n >> 8);
    const auto r64 = bits_from(r, 64);
    s64 q = exp_coefficient(7);
    q = exp_coefficient(6) + high_half(r64, q);
    q = exp_coefficient(5) + high_half(r64, q);
    q = exp_coefficient(4) + high_half(r64, q);
    q = exp_coefficient(3) + high_half(r64, q);
    q = exp_coefficient(2) + high_half(r64, q);
    const auto r72 = bits_from(r, 56);
    const s64 r2 = high_half(r72, r72);     // r^2 2^80, below 2^61
    const s64 r2q = high_half(r2 * 4, q);   // r^2 q 2^81
    const s128 p = r + (static_cast<s128>(r2q) << 47);  // exp r - 1 at 2^-128
    const auto T_high = static_cast<s64>(T >> 64);  // below 2^63
    const auto T_low = static_cast<u64>(T);
    const auto p_high = bits_from(p, 64);
    const auto p_low = static_cast<u64>(p);
    const s128 Tp = static_cast<s128>(T_high) * p_high +
                    static_cast<s64>((u128{static_cast<u64>(T_high)} * p_low) >> 64) +
                    high_half_unsigned_signed(T_low, p_high);
    return {false, T + static_cast<u128>(Tp), 126 - E, kExpBoundBits};
}

inline bool ln_first_fields(const working_fields& f, working_fields& out) {
    return rounded_if_decided(ln_approximated(f.significand, static_cast<int>(f.exponent_field) - 16383), out);
}
inline bool exp_first_fields(const working_fields& f, working_fields& out) {
    return rounded_if_decided(
        exp_approximated(f.negative, f.significand, static_cast<int>(f.exponent_field) - 16383), out);
}

// Normal, above 0, leading bit set (the x87 calls a value with it clear invalid).
inline bool in_ln_first_range(const working_fields& f) {
    return !f.negative && f.exponent_field - 1 < 0x7FFE && static_cast<s64>(f.significand) < 0;
}
// |x| in [2^-65, 2^14), leading bit set.
inline bool in_exp_first_range(const working_fields& f) {
    return f.exponent_field - (16383 - 65) <= 65 + 13 && static_cast<s64>(f.significand) < 0;
}

// What the first route leaves: the special values, then the second route, then MPFR.
[[gnu::noinline]] WORKING ln_by_later_routes(WORKING x) {
    if (working_isnan(x)) return x + x;
    if (x < 0) return WORKING(0) / WORKING(0);
    if (x == 0) return -WORKING(1) / WORKING(0);
    if (working_isinf(x)) return x;
    if (const std::optional<WORKING> second = lnexp_detail::ln_second(x)) return *second;
    return lnexp_detail::ln_by_mpfr(x);
}

[[gnu::noinline]] WORKING exp_by_later_routes(WORKING x) {
    if (working_isnan(x)) return x + x;
    if (working_isinf(x)) return x < 0 ? WORKING(0) : x;
    if (x == 0) return 1;
    // Beyond these the result is infinite or below half the smallest denormal.
    if (x > 11357) return WORKING(1) / WORKING(0);
    if (x < -11400) return 0;
    if (const std::optional<WORKING> second = lnexp_detail::exp_second(x)) return *second;
    return lnexp_detail::exp_by_mpfr(x);
}

}  // namespace

std::optional<WORKING> lnexp_detail::ln_first(WORKING x) {
    const working_fields f = fields_of(x);
    working_fields result;
    if (in_ln_first_range(f) && ln_first_fields(f, result)) return from_fields(result);
    return std::nullopt;
}

std::optional<lnexp_detail::approximation> lnexp_detail::ln_first_approximation(WORKING x) {
    const working_fields f = fields_of(x);
    if (!in_ln_first_range(f)) return std::nullopt;
    return ln_approximated(f.significand, static_cast<int>(f.exponent_field) - 16383);
}

std::optional<lnexp_detail::approximation> lnexp_detail::exp_first_approximation(WORKING x) {
    const working_fields f = fields_of(x);
    if (!in_exp_first_range(f)) return std::nullopt;
    return exp_approximated(f.negative, f.significand, static_cast<int>(f.exponent_field) - 16383);
}

std::optional<WORKING> lnexp_detail::exp_first(WORKING x) {
    const working_fields f = fields_of(x);
    working_fields result;
    if (in_exp_first_range(f) && exp_first_fields(f, result)) return from_fields(result);
    return std::nullopt;
}

WORKING working_ln(WORKING x) {
    const working_fields f = fields_of(x);
    working_fields result;
    if (in_ln_first_range(f) && ln_first_fields(f, result)) [[likely]]
        return from_fields(result);
    return ln_by_later_routes(x);
}

WORKING working_exp(WORKING x) {
    const working_fields f = fields_of(x);
    working_fields result;
    if (in_exp_first_range(f) && exp_first_fields(f, result)) [[likely]]
        return from_fields(result);
    return exp_by_later_routes(x);
}
