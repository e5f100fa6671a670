/*
 * Checks how numbers become text. Tables of exact strings pin down rounding, signs, padding and
 * the switch to scientific form; then append_real is compared with plain::real_text, a reference
 * that works from the exact expansion, on random values and on values beside the rounding edges.
 * The reference is held to the same table of examples, so a disagreement can be traced to one side
 * or the other. The random tests start from fixed seeds and share expect_same_text with the edge
 * test.
 */
#include "numeric/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/exact_decimal.hpp"
#include "support/notation.hpp"

namespace {

WORKING two_to(int n) { return std::ldexp(1.0L, n); }
// The trip through REAL rounds x to 40 significant bits, so the text shows what a stored variable
// holds: 1/3 becomes 0.333333333333484916, off from the 13th decimal on.
WORKING stored(WORKING x) { return REAL(x); }
constexpr WORKING kInf = std::numeric_limits<WORKING>::infinity();

struct RealTextCase {
    const char* why;
    WORKING value;
    int width;
    int decimals;
    const char* text;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace; a
// failing row is then named by its reason.
void PrintTo(const RealTextCase& c, std::ostream* os) { *os << c.why; }
// Two roundings follow one another: to 18 significant digits, then to the decimals. 2^100 is
// 1267650600228229401496703205376 and keeps 126765060022822940, with zeros after it. The choice of
// form looks at the rounded digits: 9.999999999999999999e35 carries to 10^36 and prints as
// scientific, with a blank where a minus would stand.
const RealTextCase kRealTextCases[] = {
    {"a half rounds away from zero",             0.125L,                0,  2, "0.13"},
    {"a half at no decimals",                    2.5L,                  0,  0, "3"},
    {"a negative half away from zero",          -2.5L,                  0,  0, "-3"},
    {"the carry adds an integer digit",          9.96L,                 0,  1, "10.0"},
    {"the minus stays when every digit is 0",   -0.001L,                8,  2, "   -0.00"},
    {"zero",                                     0.0L,                  0,  3, "0.000"},
    {"minus zero is not negative",              -0.0L,                  0,  3, "0.000"},
    {"no decimal point at 0 decimals",           0.4L,                  0,  0, "0"},
    {"nothing left to round prints zeros",      -1e-10L,                6,  3, "-0.000"},
    {"a first dropped digit of 5 adds a 1",      0.0005L,               0,  3, "0.001"},
    {"18 significant digits, then zeros",        two_to(100),           0,  8, "1267650600228229400000000000000.00000000"},
    {"from 10^36 the scientific form",           two_to(120),          12,  8, " 1.32922799578491587E+0036"},
    {"scientific form of a negative value",     -two_to(120),           0,  0, "-1.32922799578491587E+0036"},
    {"1e37 as stored is scientific",             stored(1.0E37L),       0,  8, " 9.99999999999724758E+0036"},
    {"1e35 as stored has 35 integer digits",     stored(1.0E35L),       0,  8, "99999999999936208000000000000000000.00000000"},
    {"largest stored value",                     BYTES_TO_REAL(bytes_from_hex("FF FF FF FF FF 7F")), 0, 3,
                                                                              " 1.70141183460314489E+0038"},
    {"a working value with a 3-digit exponent",  1e100L,                0,  3, " 1.00000000000000000E+0100"},
    {"a working value with a 4-digit exponent",  1e4000L,               0,  3, " 1.00000000000000000E+4000"},
    {"1/3 as stored",                            stored(1.0L / 3.0L),   0,  8, "0.33333333"},
    {"decimals above 18 count as 18",            stored(1.0L / 3.0L),   0, 20, "0.333333333333484916"},
    {"an 18-digit tie rounds to even, down",     1000000000000000005.0L, 0, 0, "1000000000000000000"},
    {"an 18-digit tie rounds to even, up",       1000000000000000015.0L, 0, 0, "1000000000000000020"},
    {"just above an 18-digit tie rounds up",     1000000000000000006.0L, 0, 0, "1000000000000000010"},
    {"an 18-digit carry reaches 10^36",          9.999999999999999999e35L, 0, 0, " 1.00000000000000000E+0036"},
    {"digits round before the decimals do",      0.9999999999999999999L, 0, 18, "1.000000000000000000"},
    {"infinity",                                 kInf,                  0,  3, "Inf"},
    {"minus infinity, aligned",                 -kInf,                  6,  3, "  -Inf"},
    {"not a number, aligned",                    std::nan(""),          5,  0, "  NaN"},
};
class RealText : public testing::TestWithParam<RealTextCase> {};
TEST_P(RealText, IsExact) {
    const RealTextCase& c = GetParam();
    EXPECT_EQ(real_text(c.value, c.width, c.decimals), c.text);
}
INSTANTIATE_TEST_SUITE_P(Examples, RealText, testing::ValuesIn(kRealTextCases));

struct IntegerTextCase {
    const char* why;
    std::int32_t value;
    int width;
    const char* text;
};
void PrintTo(const IntegerTextCase& c, std::ostream* os) { *os << c.why; }
// The last row is the one value whose magnitude, 2147483648, does not fit in 32 bits, so it cannot
// be had by negating; the subtraction stays in range.
const IntegerTextCase kIntegerTextCases[] = {
    {"zero",                          0,           0,  "0"},
    {"negative, right-aligned",      -5,           4,  "  -5"},
    {"longer than the width widens",  123456,      3,  "123456"},
    {"no plus sign",                  2147483647, 11,  " 2147483647"},
    {"the most negative value",      -2147483647 - 1, 0, "-2147483648"},
};
class IntegerText : public testing::TestWithParam<IntegerTextCase> {};
TEST_P(IntegerText, IsExact) {
    EXPECT_EQ(integer_text(GetParam().value, GetParam().width), GetParam().text);
}
INSTANTIATE_TEST_SUITE_P(Examples, IntegerText, testing::ValuesIn(kIntegerTextCases));

// The width covers the appended field alone: 3.14159000 has 10 characters and gets two blanks
// after the colon.
TEST(NumberText, AppendsToWhatIsThere) {
    std::string s = "G:";
    append_real(s, stored(3.14159L), 12, 8);
    s += " E:";
    append_integer(s, 100);
    EXPECT_EQ(s, "G:  3.14159000 E:100");
}

// A string variable holds 80 characters: a wider field is cut down to that.
TEST(NumberString, WidthAboveCapacityCountsAsCapacity) {
    // Blanks and text add up to 80 in the cut cases: 77 + 3 here, 60 + 20 and 54 + 26 below.
    EXPECT_EQ(integer_string(-42, 200), std::string(77, ' ') + "-42");
    EXPECT_EQ(integer_string(-42, 5), "  -42");
    EXPECT_EQ(real_string(stored(1.0L / 3.0L), 95, 20), std::string(60, ' ') + "0.333333333333484916");
    EXPECT_EQ(real_string(two_to(120), 81, 8), std::string(54, ' ') + " 1.32922799578491587E+0036");
    EXPECT_EQ(real_string(two_to(100), 0, 8), "1267650600228229400000000000000.00000000");
}

// The reference (the exact expansion rounded to 18 significant digits with ties to
// even, then to the decimals with halves away from zero) must itself give the examples.
TEST(RealTextReference, AgreesWithTheExamples) {
    for (const RealTextCase& c : kRealTextCases)
        EXPECT_EQ(plain::real_text(c.value, c.width, c.decimals), c.text) << c.why;
}

// ASSERT_EQ leaves only this function, so after a mismatch the remaining decimals are skipped but
// the caller goes on to its next value. The text starts empty for each count of decimals because
// append_real adds to what is there.
void expect_same_text(WORKING x, int width) {
    for (int decimals : {0, 3, 5, 6, 8}) {
        std::string text;
        append_real(text, x, width, decimals);
        ASSERT_EQ(text, plain::real_text(x, width, decimals)) << std::hexfloat << x << " d" << decimals;
    }
}

constexpr int kWidths[] = {0, 8, 12, 16};

WORKING random_stored(std::mt19937_64& rng) {
    BYTE_MAP_ b{};
    for (auto& byte : b) byte = static_cast<std::uint8_t>(rng());
    // Exponent byte 0 reads as zero whatever the rest, which would waste the other random bytes.
    if (b[0] == 0) b[0] = 1;
    return REAL::from_bytes(b);
}

// The forced top bit puts the integer in [2^63, 2^64), so in the normal range 2^e <= |x| < 2^(e +
// 1).
WORKING random_working(std::mt19937_64& rng, int lowest, int highest) {
    const int e = std::uniform_int_distribution<int>(lowest, highest)(rng);
    const WORKING x = working_ldexp(static_cast<WORKING>(rng() | (std::uint64_t{1} << 63)), e - 63);
    return (rng() & 1) ? -x : x;
}

TEST(RealTextReference, AgreesOnRandomStoredValues) {
    std::mt19937_64 rng(1);
    for (int n = 0; n < 20000; ++n) expect_same_text(random_stored(rng), kWidths[n % 4]);
}

TEST(RealTextReference, AgreesOnRandomWorkingValues) {
    std::mt19937_64 rng(2);
    // 10^36 lies near 2^120, so these exponents take in both the plain and the scientific form.
    for (int n = 0; n < 20000; ++n) expect_same_text(random_working(rng, -200, 200), kWidths[n % 4]);
    // The whole working format, denormals included. An exact expansion near 2^16383 has 4932
    // integer digits, so this round takes 40 values rather than 20000.
    for (int n = 0; n < 40; ++n) expect_same_text(random_working(rng, -16445, 16383), 0);
}

// Values on the edges of both roundings: neighbours of every power of ten (working and
// stored), binary fractions that are exact decimal halves, and integers whose 19th digit is 5.
std::vector<WORKING> edge_values() {
    std::vector<WORKING> v;
    for (int n = -40; n <= 40; ++n) {
        char text[16];
        std::snprintf(text, sizeof text, "1e%d", n);
        WORKING p = std::strtold(text, nullptr);
        // Four steps down, then nine values going up: the power itself and four neighbours on
        // either side.
        for (int i = 0; i < 4; ++i) p = working_nextafter(p, 0.0L);
        for (int i = 0; i < 9; ++i, p = working_nextafter(p, kInf)) v.push_back(p);
        // Further out REAL has nothing near the power: 1e39 is too large to store and 1e-39 is
        // below the smallest value, 2^-128.
        if (n >= -38 && n <= 38) {
            REAL r = std::strtold(text, nullptr);
            for (int step : {-1, 0, 1}) {
                REAL neighbour = r;
                neighbour.bytes()[1] = static_cast<std::uint8_t>(neighbour.bytes()[1] + step);
                v.push_back(neighbour);
            }
        }
    }
    // An odd m over 2^j has exactly j decimals and ends in 5, so it is a tie at j - 1 decimals:
    // 1/16 = 0.0625 gives 0.063 at 3. An even m would reduce to a smaller j.
    for (int j = 1; j <= 70; ++j)
        for (int m = 1; m < 64; m += 2) v.push_back(working_ldexp(static_cast<WORKING>(m), -j));
    // Adding multiples of 10 keeps the 19th digit at 5, and the odd factor 4999 makes the 18th
    // alternate between even and odd, so ties go both ways: k = 0 ends in 05 and rounds down, k =
    // 1 ends in 95 and rounds up.
    for (std::uint64_t k = 0; k < 200; ++k) v.push_back(static_cast<WORKING>(1000000000000000005u + 10 * k * 4999));
    return v;
}

TEST(RealTextReference, AgreesOnRoundingEdges) {
    for (WORKING x : edge_values()) {
        expect_same_text(x, 0);
        expect_same_text(-x, 12);
    }
}

}  // namespace
