// ln and exp: the fixed cases where the x87 library's stored results differ from the
// correct ones, and the edges, against MPFR.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "numeric/lnexp_detail.hpp"
#include "numeric/real.hpp"
#include "mpfr_reference.hpp"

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
