/*
 * Measures the portable math functions against MPFR, counting the error in units in the last
 * place. Random arguments go through a portable function and through its MPFR counterpart at 120
 * bits, and the two doubles are compared by their place in the ordering of all doubles. One table
 * drives the functions of a single argument, while pow and log_factorial have loops of their own.
 * Overflow, underflow, zeros and infinities are checked separately with fixed values.
 */
#include "statistics/portable_math.hpp"

#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

#include <gtest/gtest.h>

namespace {

// The distance of two doubles in units in the last place.
std::uint64_t ulps_apart(double a, double b) {
    // Maps the bits to an integer that grows with the double, so that neighbouring doubles differ
    // by 1. Negative doubles have the sign bit set and their bits grow with magnitude, hence the
    // reversal: -0.0 maps to 0 like +0.0, and the smallest negative subnormal to -1.
    auto ordered = [](double d) {
        std::int64_t i = 0;
        std::memcpy(&i, &d, sizeof i);
        return i < 0 ? std::numeric_limits<std::int64_t>::min() - i : i;
    };
    const std::int64_t d = ordered(a) - ordered(b);
    return static_cast<std::uint64_t>(d < 0 ? -d : d);
}

// The exact value rounded to the nearest double, by MPFR at 120 bits.
double exact(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), double x) {
    // A double has 53 significant bits, so x enters the 120-bit variable exactly and the spare
    // bits keep the function's own rounding far below one unit of the result.
    mpfr_t v;
    mpfr_init2(v, 120);
    mpfr_set_d(v, x, MPFR_RNDN);
    f(v, v, MPFR_RNDN);
    const double r = mpfr_get_d(v, MPFR_RNDN);
    mpfr_clear(v);
    return r;
}

// One function over one range of arguments, with its own error limit; the same function may appear
// again where another range is harder, such as near 1 for log.
struct FunctionCase {
    const char* name;
    std::function<double(double)> portable;
    int (*reference)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
    double low, high;  // arguments drawn evenly, or their logarithms when `logarithmic`
    bool logarithmic;
    bool both_signs;   // with `logarithmic`: half the arguments negative
    std::uint64_t most;  // the largest error allowed, in units in the last place
};

// For a logarithmic row the limits are exponents: -740 to 709 draws arguments from e^-740, a
// subnormal, up to e^709, just under the largest double.
const FunctionCase kFunctionCases[] = {
    {"exp", [](double x) { return statistics::portable::exp(x); }, mpfr_exp, -745, 709, false, false, 1},
    {"exp near 0", [](double x) { return statistics::portable::exp(x); }, mpfr_exp, -1e-3, 1e-3, false, false, 1},
    {"log", [](double x) { return statistics::portable::log(x); }, mpfr_log, -740, 709, true, false, 1},
    {"log near 1", [](double x) { return statistics::portable::log(x); }, mpfr_log, 1 - 1e-4, 1 + 1e-4, false,
     false, 1},
    {"log1p", [](double x) { return statistics::portable::log1p(x); }, mpfr_log1p, -0.999, 10, false, false, 3},
    {"log1p of small", [](double x) { return statistics::portable::log1p(x); }, mpfr_log1p, -1e-9, 1e-9, false, false,
     3},
    {"log10", [](double x) { return statistics::portable::log10(x); }, mpfr_log10, -740, 709, true, false, 2},
    {"exp10", [](double x) { return statistics::portable::exp10(x); }, mpfr_exp10, -300, 300, false, false, 2},
    {"atan", [](double x) { return statistics::portable::atan(x); }, mpfr_atan, -40, 40, true, true, 4},
    {"atan of small", [](double x) { return statistics::portable::atan(x); }, mpfr_atan, -0.3, 0.3, false, false, 5},
    {"erfc", [](double x) { return statistics::portable::erfc(x); }, mpfr_erfc, -1, 27, false, false, 8},
};

TEST(PortableMath, StaysWithinAFewUnitsInTheLastPlaceOfMpfr) {
    // The fixed seed makes a failure repeatable with the same standard library. The rows share one
    // generator, so adding or moving a row changes the arguments drawn for those after it.
    std::mt19937_64 draws(20270103);
    for (const FunctionCase& c : kFunctionCases) {
        std::uniform_real_distribution<double> spread(c.low, c.high);
        std::uint64_t worst = 0;
        double worst_at = 0;
        for (int i = 0; i < 20000; ++i) {
            // Any error of std::exp here is harmless: it only picks x, and both sides then get the
            // same x. With both signs, odd i gives the negative arguments.
            const double x =
                c.logarithmic ? std::exp(spread(draws)) * (c.both_signs && i % 2 ? -1 : 1) : spread(draws);
            const double want = exact(c.reference, x);
            const std::uint64_t error = ulps_apart(c.portable(x), want);
            if (error > worst) worst = error, worst_at = x;
        }
        EXPECT_LE(worst, c.most) << c.name << " at " << worst_at;
    }
}

TEST(PortableMath, PowAndLogFactorialStayCloseToMpfr) {
    std::mt19937_64 draws(7);
    // With these ranges the powers stay between about 1e-14 and 1e14, far from overflow and
    // underflow.
    std::uniform_real_distribution<double> base(1.0, 1e7), power(-2.0, 2.0);
    for (int i = 0; i < 20000; ++i) {
        const double x = base(draws), y = power(draws);
        mpfr_t a, b;
        mpfr_init2(a, 120);
        mpfr_init2(b, 120);
        mpfr_set_d(a, x, MPFR_RNDN);
        mpfr_set_d(b, y, MPFR_RNDN);
        mpfr_pow(a, a, b, MPFR_RNDN);
        ASSERT_LE(ulps_apart(statistics::portable::pow(x, y), mpfr_get_d(a, MPFR_RNDN)), 3u) << x << "^" << y;
        mpfr_clear(a);
        mpfr_clear(b);
    }
    // Steps through every n up to 1000, then by 997, which leaves about two thousand large values
    // instead of two million. The reference uses ln n! = lngamma(n + 1).
    for (std::uint64_t n = 2; n < 2'000'000; n += n < 1000 ? 1 : 997) {
        mpfr_t v;
        mpfr_init2(v, 120);
        mpfr_set_ui(v, static_cast<unsigned long>(n + 1), MPFR_RNDN);
        mpfr_lngamma(v, v, MPFR_RNDN);
        ASSERT_LE(ulps_apart(statistics::portable::log_factorial(n), mpfr_get_d(v, MPFR_RNDN)), 4u) << n << "!";
        mpfr_clear(v);
    }
    // Both logarithms are exactly zero, where a distance in units in the last place would be a
    // poor measure.
    EXPECT_EQ(statistics::portable::log_factorial(0), 0.0);
    EXPECT_EQ(statistics::portable::log_factorial(1), 0.0);
}

TEST(PortableMath, KeepsTheEdgesOfEachFunction) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(statistics::portable::exp(1000), inf);
    EXPECT_EQ(statistics::portable::exp(-1000), 0.0);
    EXPECT_EQ(statistics::portable::exp(0), 1.0);
    EXPECT_EQ(statistics::portable::log(1), 0.0);
    EXPECT_EQ(statistics::portable::log(0), -inf);
    EXPECT_TRUE(std::isnan(statistics::portable::log(-1)));
    EXPECT_EQ(statistics::portable::log(inf), inf);
    // The smallest subnormal is 2^-1074, and -1074 ln 2 is about -744.44.
    EXPECT_NEAR(statistics::portable::log(std::numeric_limits<double>::denorm_min()), -744.44007192138126, 1e-12);
    EXPECT_EQ(statistics::portable::pow(3, 0), 1.0);
    // The true value lies far below the smallest double, so it must become 0, and its mirror at
    // -30 must round to 2.
    EXPECT_EQ(statistics::portable::erfc(30), 0.0);
    EXPECT_EQ(statistics::portable::erfc(-30), 2.0);
    EXPECT_EQ(statistics::portable::atan(0), 0.0);
    // Doubles near pi / 2 are about 2.2e-16 apart, so this tolerance accepts only the nearest one.
    EXPECT_NEAR(statistics::portable::atan(inf), 1.5707963267948966, 1e-16);
    EXPECT_EQ(statistics::portable::hypot(3, 4), 5.0);
}

}  // namespace
