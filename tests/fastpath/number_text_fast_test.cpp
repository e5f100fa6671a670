// Number text by integer arithmetic against the digits of snprintf("%.17Le"), and the
// whole texts against the text written from the exact decimal expansion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "numeric/number_text.hpp"
#include "support/exact_decimal.hpp"
#include "support/plain_reference.hpp"

namespace {

std::string digits_text(const decimal_digits& d) { return std::string(d.digit, 18) + "e" + std::to_string(d.exponent); }

// The digits through snprintf("%.17Le"), which rounds the exact expansion.
decimal_digits significant_digits_by_printf(WORKING magnitude) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17Le", static_cast<long double>(magnitude));
    decimal_digits d{};
    d.digit[0] = text[0];
    std::memcpy(d.digit + 1, text + 2, 17);
    d.exponent = std::atoi(text + 2 + 17 + 1);
    return d;
}

void expect_same_digits(WORKING magnitude) {
    const decimal_digits fast = significant_digits(magnitude);
    const decimal_digits slow = significant_digits_by_printf(magnitude);
    if (std::string(fast.digit, 18) != std::string(slow.digit, 18) || fast.exponent != slow.exponent)
        ADD_FAILURE() << std::hexfloat << magnitude << ": " << digits_text(fast) << " instead of " << digits_text(slow);
}

// Both ways against the exact expansion, where there are few enough values for it.
void expect_exact_digits(WORKING magnitude) {
    const plain::digits18 exact = plain::significant_digits(magnitude);
    for (const decimal_digits& d : {significant_digits(magnitude), significant_digits_by_printf(magnitude)})
        if (std::string(d.digit, 18) != exact.digit || d.exponent != exact.exponent)
            ADD_FAILURE() << std::hexfloat << magnitude << ": " << digits_text(d) << " instead of " << exact.digit << "e"
                          << exact.exponent;
}

// Random significands over the whole range handled by integer arithmetic and past it.
TEST(SignificantDigits, MatchPrintfOnMillionsOfValues) {
    std::mt19937_64 rng(1);
    for (int i = 0; i < 1500000 && !HasFailure(); ++i) {
        const int exponent = static_cast<int>(rng() % 661) - 330;
        expect_same_digits(plain::working(rng() | (std::uint64_t{1} << 63), exponent, false));
    }
}

// The whole working range, denormals included: the integer route has no fall-back.
TEST(SignificantDigits, MatchPrintfOverTheWholeWorkingRange) {
    std::mt19937_64 rng(4);
    for (int i = 0; i < 4000 && !HasFailure(); ++i) {
        const std::uint64_t significand = rng();
        const auto field = static_cast<unsigned>(rng() % 0x7FFF);
        const working_fields f{false, field, field == 0 ? significand >> 1 : significand | (std::uint64_t{1} << 63)};
        if (f.significand != 0) expect_same_digits(from_fields(f));
    }
    expect_same_digits(from_fields({false, 0, 1}));
    expect_same_digits(from_fields({false, 0x7FFE, ~std::uint64_t{0}}));
}

// The values the program writes: REAL values, and the progress line's ratio of two of
// them times 100.
TEST(SignificantDigits, MatchPrintfOnStoredValuesAndTheirRatios) {
    std::mt19937_64 rng(2);
    for (int i = 0; i < 500000 && !HasFailure(); ++i) {
        REAL a = plain::random_pattern(rng), b = plain::random_pattern(rng);
        a.bytes()[0] |= 1;
        b.bytes()[0] |= 1;
        const WORKING x = working_fabs(plain::value_of(a)), y = working_fabs(plain::value_of(b));
        expect_same_digits(x);
        expect_same_digits(x / y * 100.0L);
    }
}

// Exact halves between two 18-digit numbers: the 18th digit rounds to even. Such a value
// is o / 2^(t+1) with o an odd multiple of 5^t, for t = 17 - (its decimal exponent).
TEST(SignificantDigits, ExactHalvesRoundToEven) {
    std::mt19937_64 rng(3);
    std::uint64_t five_to_t = 1;
    for (int t = 0; t <= 26; ++t, five_to_t *= 5) {
        for (int i = 0; i < 4000; ++i) {
            // 2n + 1 in [2e17, 2e18), odd, a multiple of 5^t.
            const std::uint64_t low = (200000000000000000ull + five_to_t - 1) / five_to_t;
            const std::uint64_t high = 1999999999999999999ull / five_to_t;
            std::uint64_t o = low + rng() % (high - low + 1);
            if (o % 2 == 0) o = o + 1 <= high ? o + 1 : o - 1;
            const WORKING x = working_ldexp(static_cast<WORKING>(o * five_to_t) / static_cast<WORKING>(five_to_t), -(t + 1));
            expect_exact_digits(x);
        }
        // Halves above 10^18: (2n + 1) * 5 for the decimal exponent 18.
        if (t == 0)
            for (int i = 0; i < 4000; ++i) expect_exact_digits(static_cast<WORKING>((200000000000000001ull + 2 * (rng() % 800000000000000000ull)) * 5));
    }
}

// Around every power of ten the exponent is settled by the value's own digits.
TEST(SignificantDigits, MatchTheExactExpansionAroundPowersOfTen) {
    for (int k = -95; k <= 95; ++k) {
        const WORKING p = power_of_ten(k);
        WORKING below = p, above = p;
        for (int step = 0; step < 200; ++step) {
            expect_exact_digits(below);
            expect_exact_digits(above);
            below = working_nextafter(below, 0.0L);
            above = working_nextafter(above, HUGE_VALL);
        }
        // 18 nines and a rounding digit: 999999999999999999.5 * 10^k and neighbours.
        expect_exact_digits(999999999999999999.5L * p);
        expect_exact_digits(working_nextafter(999999999999999999.5L * p, 0.0L));
    }
}

TEST(SignificantDigits, MatchTheExactExpansionOnIntegersAndTheExtremes) {
    for (std::uint64_t n = 1; n < 200000; ++n) expect_exact_digits(static_cast<WORKING>(n));
    for (WORKING x : {0x1p-300L, 0x1p-301L, 0x1p301L, 0x1p300L, 0x1.fffffffffffffffep300L, 0x1p-16382L, 0x1p-16400L,
                      0x1.fffffffffffffffep16383L, 0x1p-128L, 0x1.fffffffffep126L})
        expect_exact_digits(x);
}

// The whole texts against the exact expansion, over values, widths and decimals.
TEST(RealText, MatchesTheExactExpansion) {
    std::mt19937_64 rng(4);
    const int decimals[] = {0, 3, 5, 6, 8, 1, 2, 18, 20, -1};
    for (int i = 0; i < 400000 && !HasFailure(); ++i) {
        const int exponent = static_cast<int>(rng() % 300) - 150;
        WORKING x = plain::working(rng() | (std::uint64_t{1} << 63), exponent, (rng() & 1) != 0);
        if (i % 3 == 0) x = plain::value_of(plain::random_pattern(rng));
        const int d = decimals[i % 10];
        const int width = static_cast<int>(rng() % 30);
        ASSERT_EQ(real_text(x, width, d), plain::real_text(x, width, d)) << std::hexfloat << x << " " << width << " " << d;
    }
    for (WORKING x : std::initializer_list<WORKING>{0.0L, -0.0L, 0.125L, 2.5L, -2.5L, 9.96L, -0.001L, 0x1p100L, 0x1p120L, 1e36L, 9.9999999999999999999e35L,
                      HUGE_VALL, -HUGE_VALL, static_cast<WORKING>(NAN), 0x1p-16400L, 1e300L})
        for (int d : {0, 1, 2, 3, 5, 8, 18, 25})
            for (int width : {0, 8, 12, 40, 90}) EXPECT_EQ(real_text(x, width, d), plain::real_text(x, width, d)) << x << " " << d;
}

TEST(IntegerText, MatchesDecimalConversion) {
    std::mt19937_64 rng(5);
    for (std::int32_t v : {0, 1, -1, 9, 10, -10, 32767, -32768, 2147483647, -2147483647 - 1})
        for (int width : {0, 1, 5, 12}) EXPECT_EQ(integer_text(v, width), plain::integer_text(v, width));
    for (int i = 0; i < 200000; ++i) {
        const auto v = static_cast<std::int32_t>(rng() >> (32 + rng() % 32));
        ASSERT_EQ(integer_text(v, i % 14), plain::integer_text(v, i % 14));
    }
}

}  // namespace
