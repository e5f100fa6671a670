#include "numeric/number_syntax.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

struct IntegerCase {
    const char* text;
    std::optional<std::int32_t> value;
};
void PrintTo(const IntegerCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
const IntegerCase kIntegerCases[] = {
    {"0",            0},
    {"+17",          17},
    {"-17",         -17},
    {"2147483647",   2147483647},
    {"-2147483647", -2147483647},
    {"2147483648",   std::nullopt},  // beyond 32 bits
    {"-2147483648",  std::nullopt},  // the magnitude is checked before the sign applies
    {"$3E8",         1000},
    {"$ff",          255},
    {"$FFFFFFFF",   -1},             // a 32-bit pattern
    {"-$FFFFFFFF",   1},
    {"$80000000",   -2147483647 - 1},
    {"$000000001",   1},             // leading zeros are not significant
    {"$100000000",   std::nullopt},  // nine significant digits
    {"$",            std::nullopt},
    {"$G",           std::nullopt},
    {"12abc",        std::nullopt},
    {"3.5",          std::nullopt},
    {"",             std::nullopt},
    {"+",            std::nullopt},
    {"-",            std::nullopt},
    {"5 ",           std::nullopt},
    {"1e3",          std::nullopt},
};
class IntegerSyntax : public testing::TestWithParam<IntegerCase> {};
TEST_P(IntegerSyntax, AcceptsOrRejects) { EXPECT_EQ(parse_integer(GetParam().text), GetParam().value); }
INSTANTIATE_TEST_SUITE_P(Examples, IntegerSyntax, testing::ValuesIn(kIntegerCases));

// Digits accumulate as an integer in the working precision, then one multiplication
// or division by the power of ten.
struct RealCase {
    const char* text;
    std::optional<WORKING> value;
};
void PrintTo(const RealCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
const RealCase kRealCases[] = {
    {"3.14159",   314159.0L / 100000.0L},
    {"-3.14159", -(314159.0L / 100000.0L)},
    {"+0.1",      1.0L / 10.0L},
    {"5.",        5.0L},
    {".5",        5.0L / 10.0L},
    {".",         0.0L},
    {".e5",       0.0L},
    {"1.5e3",     1500.0L},
    {"1.5E-3",    15.0L / 10000.0L},
    {"1e+3",      1000.0L},
    {"1e$A",      1e10L},            // the exponent is an integer, hexadecimal too
    {"1e4932",    1e4932L},
    {"0e4998",    0.0L},
    {"1e-4998",   0.0L},             // divided by a power beyond the working range
    {"1e4998",    std::nullopt},     // overflows the working format
    {"1e4999",    std::nullopt},     // exponent out of range
    {"1e-4999",   std::nullopt},
    {"0e4999",    std::nullopt},
    {"E5",        std::nullopt},
    {"e5",        std::nullopt},
    {"1e",        std::nullopt},
    {"1e+",       std::nullopt},
    {"1e1.5",     std::nullopt},
    {"1,5",       std::nullopt},
    {"12abc",     std::nullopt},
    {"+",         std::nullopt},
    {"-",         std::nullopt},
    {"",          std::nullopt},
    {"1..5",      std::nullopt},
    {"$10",       std::nullopt},
};
class RealSyntax : public testing::TestWithParam<RealCase> {};
TEST_P(RealSyntax, AcceptsOrRejects) {
    const std::optional<WORKING> got = parse_real(GetParam().text);
    ASSERT_EQ(got.has_value(), GetParam().value.has_value());
    if (got) {
        EXPECT_EQ(*got, *GetParam().value);
    }
}
INSTANTIATE_TEST_SUITE_P(Examples, RealSyntax, testing::ValuesIn(kRealCases));

TEST(RealSyntax, AccumulatesDigitsInTheWorkingPrecision) {
    WORKING accumulated = 0.0L;
    for (char c : std::string_view("123456789012345678901234567890")) accumulated = accumulated * 10.0L + (c - '0');
    EXPECT_EQ(parse_real("12345678901234567890.1234567890"), accumulated / 1e10L);
}

// The power of ten is the working value nearest to 10^n: 10^n = 5^n * 2^n, and 5^n for
// n <= 55 fits in 128 bits, where rounding it to 64 bits is plain integer work.
__extension__ typedef unsigned __int128 u128;

WORKING nearest_power_of_ten(int n) {
    u128 five = 1;
    for (int i = 0; i < n; ++i) five *= 5;
    int shift = 0;
    while ((five >> shift) >> 64 != 0) ++shift;
    u128 kept = five >> shift;
    if (shift > 0) {
        const u128 rest = five - (kept << shift);
        const u128 half = u128{1} << (shift - 1);
        if (rest > half || (rest == half && (kept & 1))) ++kept;
    }
    return working_ldexp(static_cast<WORKING>(static_cast<std::uint64_t>(kept)), n + shift);
}

TEST(PowerOfTen, IsTheNearestWorkingValue) {
    for (int n = 0; n <= 55; ++n) EXPECT_EQ(power_of_ten(n), nearest_power_of_ten(n)) << "10^" << n;
}

// The whole domain of the exponent, 10^-4998 .. 10^4998, bit for bit against the C
// library's correctly rounded reading of "1e<n>" into the x87 type (denormals, overflow to
// infinity and underflow to 0 included). Checked on the machines that have the x87 type,
// for both builds of the working precision.
TEST(PowerOfTen, IsTheNearestWorkingValueOverTheWholeDomain) {
    if constexpr (std::numeric_limits<long double>::digits != 64) {
        GTEST_SKIP() << "the reference reads into the x87 type, which this machine does not have";
    } else {
        for (int n = -4998; n <= 4998; ++n) {
            char text[16];
            std::snprintf(text, sizeof text, "1e%d", n);
            const working_fields got = fields_of(power_of_ten(n));
            const working_fields wanted = fields_of(WORKING(std::strtold(text, nullptr)));
            EXPECT_TRUE(got.negative == wanted.negative && got.exponent_field == wanted.exponent_field &&
                        got.significand == wanted.significand)
                << "10^" << n;
        }
    }
}

}  // namespace
