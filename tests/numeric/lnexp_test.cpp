// ln and exp: the fixed cases where the x87 library's stored results differ from the
// correct ones, and the edges, against MPFR.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "exhaustive_support.hpp"
#include "lnexp_arguments.hpp"
#include "mpfr_reference.hpp"
#include "numeric/lnexp_detail.hpp"
#include "numeric/real.hpp"

namespace {

using namespace lnexp_check;

double stored_weight(double a) { return rounded_to_real(WORKING(1) - WORKING(1) / (working_exp(a) + WORKING(1))); }

TEST(LnExp, StoreTheCorrectValuesWhereTheX87LibraryDoesNot) {
    std::ifstream in(GADEMO_LNEXP_CASES);
    ASSERT_TRUE(in) << GADEMO_LNEXP_CASES;
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string kind, argument, glibc_word, glibc, correct_word, correct;
        words >> kind >> argument >> glibc_word >> glibc >> correct_word >> correct;
        const double x = std::strtod(argument.c_str(), nullptr);
        const double wanted = std::strtod(correct.c_str(), nullptr);
        const double got = kind == "LN" ? stored_ln(x) : stored_weight(x);
        EXPECT_EQ(got, wanted) << line;
        EXPECT_NE(got, std::strtod(glibc.c_str(), nullptr)) << line;
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

TEST(LnExp, EdgesAndSpecialValues) {
    const WORKING inf = std::numeric_limits<WORKING>::infinity();
    const WORKING smallest = from_fields({false, 0, 1});
    const WORKING largest = from_fields({false, 0x7FFE, ~std::uint64_t{0}});
    EXPECT_TRUE(same(working_ln(1), 0));
    EXPECT_TRUE(same(working_exp(0), 1));
    EXPECT_TRUE(same(working_exp(-WORKING(0)), 1));
    EXPECT_TRUE(same(working_ln(0), -inf));
    EXPECT_TRUE(working_isnan(working_ln(-1)));
    EXPECT_TRUE(same(working_ln(inf), inf));
    EXPECT_TRUE(same(working_exp(inf), inf));
    EXPECT_TRUE(same(working_exp(-inf), 0));
    EXPECT_TRUE(same(working_exp(12000), inf));
    EXPECT_TRUE(same(working_exp(-12000), 0));
    EXPECT_TRUE(working_isnan(working_exp(std::numeric_limits<WORKING>::quiet_NaN())));
    // ln of the extremes, next to 1, and exp into the denormals and to the edge of overflow.
    for (const WORKING x : {smallest, largest, from_fields({false, 1, std::uint64_t{1} << 63}),
                            working_nextafter(1, 2), working_nextafter(1, 0), WORKING(2), WORKING(0.5)})
        EXPECT_TRUE(same(working_ln(x), reference(true, x))) << shown(x);
    for (const WORKING x : {WORKING(1), WORKING(-1), WORKING(11356), WORKING(-11355), WORKING(0x1p-64),
                            WORKING(-0x1p-64), WORKING(0x1p-70), WORKING(-0x1p-65)})
        EXPECT_TRUE(same(working_exp(x), reference(false, x))) << shown(x);
    // exp(-11400) and thereabouts: denormal results, rounded once at their own precision.
    EXPECT_TRUE(same(working_exp(-11390), lnexp_detail::exp_by_mpfr(-11390)));
    EXPECT_EQ(fields_of(working_exp(-11390)).exponent_field, 0u);
}


// ---- the first route's error bound ----
//
// The rounding test is only as sound as the bound it is given: the approximation before
// rounding against the exact value (MPFR at 320 bits) on the arguments that reach the
// corners of its reasoning, and on spread ones.

// |a * 2^-scale - exact| / (2^bound_bits * 2^-scale), signs included.
double error_in_bounds(bool ln, WORKING x, const lnexp_detail::approximation& v) {
    const working_fields f = fields_of(x);
    mpfr_t exact, a;
    mpfr_inits2(320, exact, a, static_cast<mpfr_ptr>(nullptr));
    const int field = f.exponent_field == 0 ? 1 : static_cast<int>(f.exponent_field);
    mpfr_set_uj_2exp(exact, f.significand, field - 16383 - 63, MPFR_RNDN);
    if (f.negative) mpfr_neg(exact, exact, MPFR_RNDN);
    if (ln) mpfr_log(exact, exact, MPFR_RNDN);
    else mpfr_exp(exact, exact, MPFR_RNDN);
    mpfr_mul_2si(exact, exact, v.scale, MPFR_RNDN);
    mpfr_set_uj_2exp(a, static_cast<std::uint64_t>(v.a >> 64), 64, MPFR_RNDN);
    mpfr_add_ui(a, a, 0, MPFR_RNDN);
    mpfr_t low;
    mpfr_init2(low, 64);
    mpfr_set_uj(low, static_cast<std::uint64_t>(v.a), MPFR_RNDN);
    mpfr_add(a, a, low, MPFR_RNDN);  // exact at 320 bits
    if (v.negative) mpfr_neg(a, a, MPFR_RNDN);
    mpfr_sub(a, a, exact, MPFR_RNDN);
    mpfr_abs(a, a, MPFR_RNDN);
    mpfr_div_2si(a, a, v.bound_bits, MPFR_RNDN);
    const double ratio = mpfr_get_d(a, MPFR_RNDU);
    mpfr_clears(exact, a, low, static_cast<mpfr_ptr>(nullptr));
    return ratio;
}

WORKING with_exponent(int e, std::uint64_t significand) {
    return from_fields({false, static_cast<unsigned>(e + 16383), significand});
}

// Both ends of every reduction bin of ln (the first 8 bits after the leading one, to
// nearest), in binades far from 1, next to it and at the format's ends; values next to 1;
// x whose logarithm lies next to a power of two; spread values.
std::vector<WORKING> ln_corners() {
    std::vector<WORKING> xs;
    constexpr std::uint64_t kOne = std::uint64_t{1} << 63, kBinStep = std::uint64_t{1} << 54;
    for (const int e : {-16382, -3000, -2, -1, 0, 1, 2, 64, 16383}) {
        for (std::uint64_t i = 0; i <= 256; ++i) {
            if (i > 0) xs.push_back(with_exponent(e, kOne + (2 * i - 1) * kBinStep));  // the bin's first
            if (i < 256) xs.push_back(with_exponent(e, kOne + (2 * i + 1) * kBinStep - 1));  // its last
        }
        xs.push_back(with_exponent(e, kOne));
        xs.push_back(with_exponent(e, ~std::uint64_t{0}));
    }
    for (int k = 1; k <= 64; ++k) {
        const WORKING step = working_ldexp(1, -k);
        xs.push_back(1 + step);
        xs.push_back(1 - step / 2);
    }
    for (int k = -12; k <= 13; ++k) {
        WORKING x = working_exp(working_ldexp(1, k));  // ln x is next to 2^k
        for (int step = 0; step < 3; ++step) {
            xs.push_back(x);
            xs.push_back(1 / x);
            x = working_nextafter(x, 2 * x);
        }
    }
    exhaustive::draws d(0x3100);
    for (int i = 0; i < 20000; ++i) xs.push_back(lnexp_check::random_positive_working(d));
    return xs;
}

// The edges of the reduction's rounding of N (|x| 256 / ln 2 next to a half), results next
// to powers of two (x next to k ln 2), the route's ends (2^-65, 2^14) and the normal
// range's, spread values.
std::vector<WORKING> exp_corners() {
    std::vector<WORKING> xs;
    const WORKING ln2 = 0.693147180559945309417232121458176568L;
    for (int k = -4000; k <= 4000; k += 7) {
        for (const WORKING half : {WORKING(0), WORKING(0.5)}) {
            const WORKING x = (k + half) * ln2 / 256;
            xs.push_back(x);
            xs.push_back(working_nextafter(x, 2 * x + 1));
            xs.push_back(working_nextafter(x, -2 * x - 1));
        }
    }
    for (int k = -16380; k <= 16383; k += 97) xs.push_back(k * ln2);
    for (const WORKING x : {WORKING(0x1p-65), -WORKING(0x1p-65), working_nextafter(WORKING(0x1p14), 0),
                            -working_nextafter(WORKING(0x1p14), 0), WORKING(11356), WORKING(11356.5L),
                            WORKING(-11355), WORKING(-11355.1L), WORKING(0x1p-40), -WORKING(0x1p-40)})
        xs.push_back(x);
    exhaustive::draws d(0x3200);
    for (int i = 0; i < 20000; ++i) xs.push_back(lnexp_check::random_exp_argument(d));
    return xs;
}

void expect_within_bound(bool ln, const std::vector<WORKING>& xs) {
    double worst = 0;
    long decided = 0;
    for (const WORKING x : xs) {
        const std::optional<lnexp_detail::approximation> v =
            ln ? lnexp_detail::ln_first_approximation(x) : lnexp_detail::exp_first_approximation(x);
        if (!v) continue;
        const double ratio = error_in_bounds(ln, x, *v);
        EXPECT_LE(ratio, 1.0) << (ln ? "ln of " : "exp of ") << shown(x);
        worst = std::max(worst, ratio);
        // Every result the route gives is the correctly rounded one.
        const std::optional<WORKING> got = ln ? lnexp_detail::ln_first(x) : lnexp_detail::exp_first(x);
        if (got) {
            ++decided;
            const working_fields f = fields_of(*got);
            if (f.exponent_field != 0) {
                EXPECT_TRUE(same(*got, reference(ln, x))) << shown(x);
            }
        }
    }
    std::printf("%s: %zu arguments, %ld decided by the first route, largest error %.3f of the bound\n",
                ln ? "ln" : "exp", xs.size(), decided, worst);
    EXPECT_GT(decided, static_cast<long>(xs.size()) * 9 / 10);
}

TEST(LnExpFirstRoute, ErrorStaysWithinItsBoundAtTheCorners) {
    expect_within_bound(true, ln_corners());
    expect_within_bound(false, exp_corners());
}
}  // namespace

namespace {

// working_nextafter and working_ldexp across the edges of the format, against the C
// library's functions on the x87 type (on machines that have it, for both builds).
TEST(WorkingFunctions, NextafterAndLdexpAgreeWithTheLibraryOnTheEdges) {
    if constexpr (std::numeric_limits<long double>::digits != 64) {
        GTEST_SKIP() << "the reference is the x87 type, which this machine does not have";
    } else {
        const WORKING inf = std::numeric_limits<WORKING>::infinity();
        const WORKING values[] = {0, -WORKING(0), 1, -1, from_fields({false, 0, 1}), from_fields({true, 0, 1}),
                                  from_fields({false, 0, (std::uint64_t{1} << 63) - 1}),
                                  from_fields({false, 1, std::uint64_t{1} << 63}),
                                  from_fields({false, 0x7FFE, ~std::uint64_t{0}}), inf, -inf, WORKING(0.1)};
        for (const WORKING x : values) {
            for (const WORKING toward : {inf, -inf, WORKING(0)}) {
                const long double wanted = std::nextafter(static_cast<long double>(x), static_cast<long double>(toward));
                EXPECT_TRUE(same(working_nextafter(x, toward), WORKING(wanted))) << shown(x) << " toward " << shown(toward);
            }
            for (const int n : {-16500, -70, -1, 0, 1, 70, 16500}) {
                const long double wanted = std::ldexp(static_cast<long double>(x), n);
                EXPECT_TRUE(same(working_ldexp(x, n), WORKING(wanted))) << shown(x) << " * 2^" << n;
            }
        }
    }
}

}  // namespace
