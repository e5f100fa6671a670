// The stored real through doubles against REAL_TO_BYTES and BYTES_TO_REAL.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "numeric/real.hpp"
#include "support/notation.hpp"
#include "support/plain_reference.hpp"

namespace {

// From here on, storing rounds up to 2^127 or beyond.
const WORKING kOverflowFrom = WORKING(0x1p127) - WORKING(0x1p86);

// The 64-bit significand patterns where rounding is decided: bit 23 is the guard bit of
// a REAL, bits 22..11 lie below it inside a double, bit 10 is the double's own guard.
enum class pattern { random, exact_half, guard_only, just_below_half, double_carries_into_guard, all_ones, just_above_power };
// Returns m with its low bits forced into the chosen pattern while the higher bits mostly stay
// random. A REAL keeps the top 40 of the 64 bits, so bits 23..0 are what storing drops, and
// 0x800000 there is exactly half a unit.
std::uint64_t shaped(std::uint64_t m, pattern p) {
    constexpr std::uint64_t guard = std::uint64_t{1} << 23;
    switch (p) {
        case pattern::random: break;
        case pattern::exact_half: m = (m & ~(2 * guard - 1)) | guard; break;
        case pattern::guard_only: m = (m & ~(guard - 1)) | guard; break;
        // The low 24 bits end between 0x7FFF00 and 0x7FFFFF, so the value must round down.
        // Rounding to a double first would lift them to 0x800000, a false tie that a second
        // rounding could send up.
        case pattern::just_below_half: m = (m & ~(2 * guard - 1)) | (guard - 1 - (m & 0xFF)); break;
        // The low 23 bits end between 0x7FFC00 and 0x7FFFFF. Even 0x7FFC00, a tie for the double,
        // goes up because bit 11 is odd, so the carry reaches bit 23 in every case.
        case pattern::double_carries_into_guard: m = (m & ~(guard - 1)) | (guard - 1 - (m & 0x3FF)); break;
        // Rounding up carries through all the kept bits, so the result is the next power of two
        // and the exponent must grow by one.
        case pattern::all_ones: m = ~std::uint64_t{0} - (m & 0x7FF); break;
        case pattern::just_above_power: m = (std::uint64_t{1} << 63) | (m & 0xFFFFFF); break;
    }
    return m | (std::uint64_t{1} << 63);
}

// Working values in and around the range, every rounding pattern alike.
WORKING sample(std::mt19937_64& rng, int i) {
    // The 7 is the number of enumerators in pattern; a new one is not reached until this changes
    // too.
    const auto p = static_cast<pattern>(i % 7);
    const int exponent = static_cast<int>(rng() % 262) - 132;  // 2^-132 .. 2^129
    return plain::working(shaped(rng(), p), exponent, (rng() & 1) != 0);
}

TEST(RoundedToReal, MatchesRealToBytesOnMillionsOfValues) {
    std::mt19937_64 rng(20261220);
    for (int i = 0; i < 4000000; ++i) {
        const WORKING x = sample(rng, i);
        // Storing such a value would end the whole test process, not just fail the case.
        if (working_fabs(x) >= kOverflowFrom) continue;  // runtime error 205: below
        const BYTE_MAP_ expected = REAL_TO_BYTES(x);
        const BYTE_MAP_ fast = bytes_of_real_value(rounded_to_real(x));
        if (fast != expected || REAL(x).bytes() != expected)
            FAIL() << std::hexfloat << x << ": " << hex_bytes(fast) << " instead of " << hex_bytes(expected);
    }
}

// Every binade of the format with its edge fractions, both signs.
TEST(RoundedToReal, MatchesRealToBytesAtEveryExponentsEdges) {
    // 0x7FFFFF, 0x800000 and 0x800001 are just below, at and just above the tie. 0x7FFC00 is a tie
    // of the double's own rounding.
    const std::uint64_t fractions[] = {0, 1, 0x7FFFFF, 0x800000, 0x800001, 0xFFFFFF, 0x1000000, 0xFFFFFFFFFF7FFFFFull,
                                       0xFFFFFFFFFF800000ull, 0x7FFFFFFFFFFFFFFFull, 0x7FFFFFFFFF800000ull,
                                       0x0000000000FFF800ull, 0x00000000007FFC00ull, 0x00000000007FF800ull};
    // Stored exponents run from -128 to 126, so the first three binades lie below the format.
    for (int exponent = -131; exponent <= 126; ++exponent)
        for (std::uint64_t f : fractions)
            for (bool negative : {false, true}) {
                const WORKING x = plain::working((std::uint64_t{1} << 63) | f, exponent, negative);
                // At exponent 126 the fraction 0xFFFFFFFFFF800000 gives exactly 2^127 - 2^86 and
                // is skipped, while 0xFFFFFFFFFF7FFFFF is still compared.
                if (working_fabs(x) >= kOverflowFrom) continue;
                EXPECT_EQ(hex_bytes(bytes_of_real_value(rounded_to_real(x))), hex_bytes(REAL_TO_BYTES(x)))
                    << std::hexfloat << x;
            }
}

TEST(RoundedToReal, ZeroAndTheFlushBelowTheRange) {
    // 2^-128 - 2^-170 would round to 2^-128 at 40 bits, so it shows whether the range is tested
    // before or after rounding.
    for (WORKING x : {0.0L, -0.0L, 0x1p-129L, -0x1p-129L, 0x1p-128L - 0x1p-170L, 0x1p-16000L})
        EXPECT_EQ(hex_bytes(bytes_of_real_value(rounded_to_real(x))), hex_bytes(REAL_TO_BYTES(x))) << std::hexfloat << x;
    EXPECT_EQ(std::signbit(rounded_to_real(-0x1p-129L)), false);
}

struct OverflowCase {
    const char* why;
    WORKING value;
};
const OverflowCase kOverflowCases[] = {
    {"2^127", 0x1p127L},
    {"the carry of rounding passes the largest value", kOverflowFrom},
    {"negative", -0x1p130L},
    {"far beyond a double", 0x1p2000L},
    {"infinity", HUGE_VALL},
    {"not a number", NAN},
};
// GoogleTest finds this by argument-dependent lookup and prints the reason instead of the raw
// bytes of the struct.
void PrintTo(const OverflowCase& c, std::ostream* os) { *os << c.why; }
class RoundedToRealOverflow : public testing::TestWithParam<OverflowCase> {};
// The statement runs in a child process, so its exit does not end the other tests.
TEST_P(RoundedToRealOverflow, StopsWithRuntimeError205) {
    // The report goes to standard output; the status tells the code.
    EXPECT_EXIT((void)rounded_to_real(GetParam().value), testing::ExitedWithCode(205), "");
}
INSTANTIATE_TEST_SUITE_P(Edges, RoundedToRealOverflow, testing::ValuesIn(kOverflowCases));

TEST(RoundedToReal, LargestValuePlusAQuarterUnitStaysStorable) {
    // One unit here is 2^87. Adding 2^85 rounds back down, while adding 2^86 would give
    // kOverflowFrom.
    const WORKING largest = 0x1p127L - 0x1p87L;
    EXPECT_EQ(hex_bytes(bytes_of_real_value(rounded_to_real(largest + 0x1p85L))), "FF FF FF FF FF 7F");
}

TEST(RealValue, MatchesBytesToRealForEveryExponentByte) {
    std::mt19937_64 rng(7);
    for (int e = 0; e < 256; ++e)
        for (int i = 0; i < 2000; ++i) {
            REAL r = plain::random_pattern(rng);
            r.bytes()[0] = static_cast<std::uint8_t>(e);
            if (i == 0) r.bytes() = {static_cast<std::uint8_t>(e), 0, 0, 0, 0, 0x80};
            if (i == 1) r.bytes() = {static_cast<std::uint8_t>(e), 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
            const WORKING expected = BYTES_TO_REAL(r.bytes());
            ASSERT_EQ(static_cast<WORKING>(real_value(r.bytes())), expected) << hex_bytes(r.bytes());
            // Equality treats -0 and +0 as the same, so the sign needs its own check.
            ASSERT_EQ(std::signbit(real_value(r.bytes())), fields_of(expected).negative) << hex_bytes(r.bytes());
            ASSERT_EQ(static_cast<WORKING>(r), expected) << hex_bytes(r.bytes());
            // A value read back stores as the same bytes, except that zero is canonical.
            const BYTE_MAP_ canonical = e == 0 ? BYTE_MAP_{} : r.bytes();
            ASSERT_EQ(hex_bytes(bytes_of_real_value(real_value(r.bytes()))), hex_bytes(canonical));
        }
}

}  // namespace
