/*
 * Checks the six-byte stored form of a number in both directions, REAL_TO_BYTES against exact
 * bytes and BYTES_TO_REAL against exact values. Tables cover the edges of rounding, underflow and
 * overflow, a sweep reads and stores back each nonzero exponent byte with both signs, and random
 * values are compared with reference_store, which works out the rounding by arithmetic. The sweep
 * and the reference both build their bytes with pattern, so they share one view of the layout. A
 * value too large to store ends the process, so those cases run in a child process and the random
 * tests skip them.
 */
#include "numeric/real.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>

#include "support/notation.hpp"

namespace {

WORKING two_to(int n) { return std::ldexp(1.0L, n); }
// The largest exponent byte, 255 - 129 = 126, with a fraction of all ones. The tables below copy
// this during static initialisation, which runs in order of definition, so it must stay above
// them.
const WORKING kLargest = (2.0L - two_to(-39)) * two_to(126);

struct StoreCase {
    const char* why;
    WORKING value;
    const char* bytes;
};
void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.why; }
// A value is (1 + f / 2^39) * 2^(e - 129), with e in the first byte: 10 = 1.25 * 2^3 gives e = 132
// = 84 hex and f = 2^37, which puts 20 in the last byte. One bit past the 39 decides the rounding.
// (1 - 2^-41) * 2^-128 would round up to the smallest value, but its exponent byte is already 0
// before rounding, so it becomes zero.
const StoreCase kStoreCases[] = {
    {"one",                                    1.0L,                                    "81 00 00 00 00 00"},
    {"minus one sets only the sign",          -1.0L,                                    "81 00 00 00 00 80"},
    {"a half",                                 0.5L,                                    "80 00 00 00 00 00"},
    {"ten",                                    10.0L,                                   "84 00 00 00 00 20"},
    {"a hundred",                              100.0L,                                  "87 00 00 00 00 48"},
    {"1e37",                                   1.0E37L,                                 "FB BB 1A C2 BD 70"},
    {"zero",                                   0.0L,                                    "00 00 00 00 00 00"},
    {"minus zero loses its sign",             -0.0L,                                    "00 00 00 00 00 00"},
    {"smallest value",                         two_to(-128),                            "01 00 00 00 00 00"},
    {"below the range flushes to +0",          two_to(-129),                            "00 00 00 00 00 00"},
    {"below the range, negative, to +0",      -two_to(-129),                            "00 00 00 00 00 00"},
    {"underflow is decided before rounding",   (1.0L - two_to(-41)) * two_to(-128),     "00 00 00 00 00 00"},
    {"a working denormal flushes to +0",       std::numeric_limits<WORKING>::denorm_min(), "00 00 00 00 00 00"},
    {"largest value",                          kLargest,                                "FF FF FF FF FF 7F"},
    {"largest plus a quarter unit rounds down", kLargest + two_to(126 - 41),            "FF FF FF FF FF 7F"},
    {"half-way rounds away from zero",         1.0L + two_to(-40),                      "81 01 00 00 00 00"},
    {"half-way, negative, away from zero",    -(1.0L + two_to(-40)),                    "81 01 00 00 00 80"},
    {"just below half-way rounds down",        1.0L + two_to(-40) - two_to(-63),        "81 00 00 00 00 00"},
    {"bits after the guard bit are ignored",   1.0L + two_to(-41) + two_to(-42),        "81 00 00 00 00 00"},
    {"the carry raises the exponent",          2.0L - two_to(-40),                      "82 00 00 00 00 00"},
};
class RealStore : public testing::TestWithParam<StoreCase> {};
TEST_P(RealStore, GivesExactBytes) { EXPECT_EQ(hex_bytes(REAL_TO_BYTES(GetParam().value)), GetParam().bytes); }
INSTANTIATE_TEST_SUITE_P(Examples, RealStore, testing::ValuesIn(kStoreCases));

struct ReadCase {
    const char* why;
    const char* bytes;
    WORKING value;
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.why; }
// Reading is exact, so the expected value is written out in full. The bytes for 1e37 hold a number
// about 2.75e24 below it, less than half of the last place, 2^83.
const ReadCase kReadCases[] = {
    {"exponent byte 0 reads as +0 whatever the rest", "00 12 34 56 78 9A", 0.0L},
    {"largest value",                                 "FF FF FF FF FF 7F", kLargest},
    {"smallest value",                                "01 00 00 00 00 00", two_to(-128)},
    {"1e37 as stored",                                "FB BB 1A C2 BD 70", 9999999999997247579694765916372860928.0L},
};
class RealRead : public testing::TestWithParam<ReadCase> {};
TEST_P(RealRead, GivesExactValue) { EXPECT_EQ(BYTES_TO_REAL(bytes_from_hex(GetParam().bytes)), GetParam().value); }
INSTANTIATE_TEST_SUITE_P(Examples, RealRead, testing::ValuesIn(kReadCases));

TEST(RealRead, ZeroPatternStoresBackAsZeros) {
    EXPECT_EQ(hex_bytes(REAL_TO_BYTES(BYTES_TO_REAL(bytes_from_hex("00 12 34 56 78 9A")))), "00 00 00 00 00 00");
}

TEST(RealRead, LargestIsAbout1Point7014118346E38) {
    // The tolerance is one unit in the last decimal of the figure given.
    EXPECT_NEAR(static_cast<double>(BYTES_TO_REAL(bytes_from_hex("FF FF FF FF FF 7F"))), 1.7014118346e38, 1e28);
}

// The report goes to standard output; the death test sees standard error, so point
// one at the other inside the dying process.
struct OverflowCase {
    const char* why;
    WORKING value;
};
void PrintTo(const OverflowCase& c, std::ostream* os) { *os << c.why; }
// The second row still has exponent byte 255 until its guard bit carries; the byte would then be
// 256, which does not fit.
const OverflowCase kOverflowCases[] = {
    {"twice the largest value",                 2.0L * kLargest},
    {"the carry overflows past the largest",    (2.0L - two_to(-40)) * two_to(126)},
    {"2^127",                                   two_to(127)},
    {"negative values overflow alike",         -1.0E39L},
    {"infinity",                                std::numeric_limits<WORKING>::infinity()},
};
class RealOverflow : public testing::TestWithParam<OverflowCase> {};
TEST_P(RealOverflow, StopsWithRuntimeError205) {
    const WORKING x = GetParam().value;
    // The statement runs in a child process, so its exit leaves the test running. The pattern is
    // anchored at both ends: the report must be the whole output, CR LF included.
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            REAL_TO_BYTES(x);
        },
        testing::ExitedWithCode(205), "^Runtime error 205 at 0001:65B5\\.\r\n$");
}
INSTANTIATE_TEST_SUITE_P(Examples, RealOverflow, testing::ValuesIn(kOverflowCases));

// Fractions that sit at the edges of the 39 bits: none, the lowest bit, the highest
// bit, all of them, and alternating patterns.
const std::uint64_t kEdgeFractions[] = {0x0000000000, 0x0000000001, 0x4000000000, 0x7FFFFFFFFF,
                                        0x5555555555, 0x2AAAAAAAAA, 0x7FFFFFFFFE, 0x0000000080};

// The fraction goes low byte first, its top 7 bits sharing the last byte with the sign. It must be
// below 2^39, since bit 39 would land on the sign: 0x4000000000 gives 40 there, or C0 when
// negative.
BYTE_MAP_ pattern(int e, std::uint64_t fraction, bool negative) {
    return {static_cast<std::uint8_t>(e),
            static_cast<std::uint8_t>(fraction),
            static_cast<std::uint8_t>(fraction >> 8),
            static_cast<std::uint8_t>(fraction >> 16),
            static_cast<std::uint8_t>(fraction >> 24),
            static_cast<std::uint8_t>((fraction >> 32) | (negative ? 0x80u : 0u))};
}

TEST(RealSweep, EveryExponentAndSignReadsByTheFormulaAndStoresBack) {
    for (int e = 1; e <= 255; ++e)
        for (bool negative : {false, true})
            for (std::uint64_t f : kEdgeFractions) {
                const BYTE_MAP_ b = pattern(e, f, negative);
                // The leading one is not stored, so the formula adds it back: e = 129 with
                // fraction 0x4000000000 is 1.5.
                const WORKING magnitude = working_ldexp(1.0L + working_ldexp(static_cast<WORKING>(f), -39), e - 129);
                const WORKING x = BYTES_TO_REAL(b);
                ASSERT_EQ(x, negative ? -magnitude : magnitude) << hex_bytes(b);
                // A stored value has at most 40 significant bits, so storing it again rounds
                // nothing.
                ASSERT_EQ(hex_bytes(REAL_TO_BYTES(x)), hex_bytes(b));
            }
}

TEST(RealCopy, KeepsAPatternWithExponentByteZero) {
    const REAL original = real_from_hex("00 12 34 56 78 9A");
    const REAL copy = original;
    REAL assigned;
    assigned = original;
    EXPECT_EQ(hex_bytes(copy.bytes()), "00 12 34 56 78 9A");
    EXPECT_EQ(hex_bytes(assigned.bytes()), "00 12 34 56 78 9A");
    EXPECT_EQ(static_cast<WORKING>(copy), 0.0L);
    // Copying and assigning carry the bytes over, while a trip through WORKING keeps only the
    // value and comes back as plain zeros.
    const REAL through_arithmetic = static_cast<WORKING>(copy);
    EXPECT_EQ(hex_bytes(through_arithmetic.bytes()), "00 00 00 00 00 00");
}

// A slow second reading of the rounding rule, by arithmetic on the value instead of
// its bits. Empty when the value is too large to store.
std::optional<BYTE_MAP_> reference_store(WORKING x) {
    // For zero frexp gives E = 0, which would make e 128 and look like a number in range, so zero
    // has to leave here.
    if (x == 0.0L) return BYTE_MAP_{};
    int E = 0;
    // In long double, which holds every working value exactly (x87 or wider).
    const long double m = std::frexp(std::fabs(static_cast<long double>(x)), &E);  // |x| = m * 2^E, 0.5 <= m < 1
    // |x| is 2m * 2^(E - 1) with 2m in [1, 2): 1.0 has m = 0.5 and E = 1, so e = 129 = 81 hex.
    int e = E - 1 + 129;
    if (e <= 0) return BYTE_MAP_{};
    // The 40 leading bits as an integer in [2^39, 2^40); guard is the next bit, 0 or 1. For 1 +
    // 2^-40 they are 2^39 and 1, which gives fraction 1.
    const long double kept = std::trunc(std::ldexp(m, 40));
    const long double guard = std::trunc(std::ldexp(m, 41)) - 2.0L * kept;
    WORKING rounded = kept + guard;
    if (rounded == two_to(40)) {
        rounded = two_to(39);
        ++e;
    }
    // Tested after the carry, which can take e from 255 to 256.
    if (e >= 256) return std::nullopt;
    return pattern(e, static_cast<std::uint64_t>(rounded - two_to(39)), x < 0);
}

// Significands that land on the rounding edges: a random tail, an exact half, a tail
// just short of half, and a run of ones that the guard bit carries out of.
std::uint64_t edge_significand(std::mt19937_64& rng) {
    std::uint64_t s = rng();
    // The store keeps the top 40 bits, so the tail is 24 bits and bit 23 is the guard bit. Case 3
    // sets bits 23 to 63, so that rounding carries into the exponent; case 4 clears the tail, so
    // nothing is rounded.
    switch (rng() % 5) {
        case 1: s = (s & ~((std::uint64_t{1} << 24) - 1)) | (std::uint64_t{1} << 23); break;
        case 2: s = (s & ~((std::uint64_t{1} << 24) - 1)) | ((std::uint64_t{1} << 23) - 1); break;
        case 3: s |= ~((std::uint64_t{1} << 23) - 1); break;
        case 4: s &= ~((std::uint64_t{1} << 24) - 1); break;
        default: break;
    }
    return s | (std::uint64_t{1} << 63);
}

TEST(RealStoreReference, AgreesOnRandomWorkingValuesAcrossTheRange) {
    std::mt19937_64 rng(20261220);
    std::uniform_int_distribution<int> exponent(-140, 130);  // 2^exponent: below, across and above the range
    int stored = 0;
    for (int n = 0; n < 200000; ++n) {
        WORKING x = working_ldexp(static_cast<WORKING>(edge_significand(rng)), exponent(rng) - 63);
        if (rng() & 1) x = -x;
        const std::optional<BYTE_MAP_> expected = reference_store(x);
        // Storing such a value would end the whole test process.
        if (!expected) continue;
        ++stored;
        ASSERT_EQ(hex_bytes(REAL_TO_BYTES(x)), hex_bytes(*expected)) << std::hexfloat << x;
    }
    // Shows that the loop did not skip too much: exponents 127 to 130, 4 of the 271, are too
    // large, so about 197000 values should be compared.
    EXPECT_GT(stored, 150000);
    // Far outside the range every value either flushes to zero or cannot be stored.
    std::uniform_int_distribution<int> any_exponent(-16445, 16383);
    // Just 255 of these 32829 exponents lie in the stored range.
    for (int n = 0; n < 2000; ++n) {
        const WORKING x = working_ldexp(static_cast<WORKING>(edge_significand(rng)), any_exponent(rng) - 63);
        if (const std::optional<BYTE_MAP_> expected = reference_store(x)) {
            ASSERT_EQ(hex_bytes(REAL_TO_BYTES(x)), hex_bytes(*expected)) << std::hexfloat << x;
        }
    }
}

}  // namespace
