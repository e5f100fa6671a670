// The own extended type against the x87 hardware, bit for bit: millions of seeded operand
// pairs in classes that reach every rounding case (ordinary, the whole exponent range,
// equal exponents, one operand far smaller, exact ties, results next to a midpoint, and
// the edges: zeros, denormals, infinities, NaN, overflow and underflow), and the
// conversions. The operands come from a fixed generator, drawn one statement at a time,
// so every machine makes the same ones; without the x87 the sums of the results are
// still computed (the tests of the whole runs compare machines).
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "exhaustive_support.hpp"
#include "numeric/soft_extended.hpp"

namespace {

constexpr bool kHaveX87 = LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384;

using exhaustive::cases;
using exhaustive::draws;

soft_extended make(bool negative, long field, std::uint64_t significand) {
    if (field <= 0) return soft_extended::from_fields(negative, 0, significand >> 1);  // a denormal
    if (field >= 0x7FFF) return soft_extended::from_fields(negative, 0x7FFF, std::uint64_t{1} << 63);
    return soft_extended::from_fields(negative, static_cast<unsigned>(field), significand | (std::uint64_t{1} << 63));
}

enum class operand_class { ordinary, wide, aligned, one_tiny, ties, midpoint_traps, edges, reals };

soft_extended edge_value(draws& d) {
    const std::uint64_t pick = d.below(12);
    const bool negative = d.below(2) == 1;
    const std::uint64_t random = d.next();
    switch (pick) {
        case 0: return soft_extended::from_fields(negative, 0, 0);
        case 1: return soft_extended::from_fields(negative, 0x7FFF, std::uint64_t{1} << 63);
        case 2: return soft_extended::from_fields(negative, 0x7FFF, (std::uint64_t{3} << 62) | (random >> 2));
        case 3: return soft_extended::from_fields(negative, 0, 1 + (random >> 50));
        case 4: return soft_extended::from_fields(negative, 0, random >> 1);
        case 5: return soft_extended::from_fields(negative, 1, (std::uint64_t{1} << 63) | (random >> 50));
        case 6: return soft_extended::from_fields(negative, 0x7FFE, ~(random >> 50));
        case 7: return make(negative, 1 + static_cast<long>(random % 64), random);
        case 8: return make(negative, 0x7FFE - static_cast<long>(random % 64), random);
        case 9: return make(negative, 16383, std::uint64_t{1} << 63);
        case 10: return make(negative, 8191 + static_cast<long>(random % 3), random);  // squares overflow
        default: return make(negative, 24575 + static_cast<long>(random % 3), random);
    }
}

// One operand pair of the class, drawn statement by statement.
void operands(operand_class c, draws& d, soft_extended& a, soft_extended& b) {
    const bool sa = d.below(2) == 1;
    const bool sb = d.below(2) == 1;
    const std::uint64_t ma = d.next();
    const std::uint64_t mb = d.next();
    const long ea = 16383 - 40 + static_cast<long>(d.below(81));
    switch (c) {
        case operand_class::ordinary: {
            const long eb = 16383 - 40 + static_cast<long>(d.below(81));
            a = make(sa, ea, ma);
            b = make(sb, eb, mb);
            return;
        }
        case operand_class::wide: {
            const long fa = static_cast<long>(d.below(0x7FFF));
            const long fb = static_cast<long>(d.below(0x7FFF));
            a = make(sa, fa, ma);
            b = make(sb, fb, mb);
            return;
        }
        case operand_class::aligned: {
            const long delta = static_cast<long>(d.below(5)) - 2;
            a = make(sa, ea, ma);
            b = make(sb, ea + delta, (ma & ~((std::uint64_t{1} << d.below(64)) - 1)) ^ (mb >> d.below(64)));
            return;
        }
        case operand_class::one_tiny: {
            // Below a power of two the gap to the next value down is half the one up.
            const long gap = 60 + static_cast<long>(d.below(80));
            a = make(sa, ea, d.below(4) == 0 ? std::uint64_t{1} << 63 : ma);
            b = make(sb, ea - gap, mb);
            return;
        }
        case operand_class::ties: {
            // Significands of 33 bits: products of 65 bits end in a half; sums of a half ulp.
            const unsigned shift = static_cast<unsigned>(d.below(2));
            const std::uint64_t ha = ((ma >> 31) | (std::uint64_t{1} << 32) | 1) << 31;
            const std::uint64_t hb = ((mb >> 31) | (std::uint64_t{1} << 32) | 1) << 31;
            const bool as_sum = d.below(2) == 1;
            a = make(sa, ea, as_sum ? ma : ha);
            b = as_sum ? make(sb, ea - 64 - static_cast<long>(shift), std::uint64_t{1} << 63) : make(sb, ea, hb);
            return;
        }
        case operand_class::midpoint_traps: {
            // b next to half an ulp of a, or a significand next to 1 or 2.
            const std::uint64_t near = d.below(8);
            const std::uint64_t pick = d.below(4);
            a = make(sa, ea, ma);
            if (pick == 0) b = make(sb, ea - 64, (std::uint64_t{1} << 63) + near);
            else if (pick == 1) b = make(sb, ea - 65, ~near);
            else if (pick == 2) b = make(sb, ea, (std::uint64_t{1} << 63) + near);
            else b = make(sb, ea, ~near);
            return;
        }
        case operand_class::edges: {
            a = edge_value(d);
            if (d.below(2) == 1) b = edge_value(d);
            else b = make(sb, ea, mb);
            return;
        }
        case operand_class::reals: {
            // What the program computes with: stored reals (40 significant bits) and draws
            // (31), 2^-129 up to 2^127, often close in magnitude, as distances, weights and
            // their sums are.
            const int bits = d.below(2) == 1 ? 40 : 31;
            const std::uint64_t keep = ~((std::uint64_t{1} << (64 - bits)) - 1);
            const long fa = 16383 - 129 + static_cast<long>(d.below(256));
            const long fb = d.below(2) == 1 ? fa - static_cast<long>(d.below(70)) : 16383 - 129 + static_cast<long>(d.below(256));
            a = make(sa, fa, ma & keep);
            b = make(sb, fb, mb & keep);
            return;
        }
    }
}

std::uint64_t digest_step(std::uint64_t h, soft_extended x) {
    h = (h ^ x.significand()) * 0x100000001B3ull;
    return (h ^ (x.exponent_field() | (x.negative() ? 0x8000u : 0u))) * 0x100000001B3ull;
}

long double hardware(soft_extended x) { return static_cast<long double>(x); }  // the same ten bytes on the x87
bool same_bits(soft_extended s, long double h) {
    const soft_extended back(h);
    return back.significand() == s.significand() && back.exponent_field() == s.exponent_field() &&
           back.negative() == s.negative();
}

std::string shown(soft_extended x) {
    char text[64];
    std::snprintf(text, sizeof text, "%c%04X:%016llX", x.negative() ? '-' : '+', x.exponent_field(),
                  static_cast<unsigned long long>(x.significand()));
    return text;
}

struct class_case {
    const char* name;
    operand_class c;
};

class OwnTypeAgainstX87 : public ::testing::TestWithParam<class_case> {};

TEST_P(OwnTypeAgainstX87, ArithmeticAndComparisonsAgreeBitForBit) {
    const class_case& cc = GetParam();
    draws d(0x5EED0000u + static_cast<std::uint64_t>(cc.c));
    const long n = cases();
    long differences = 0;
    std::uint64_t digest = 0xCBF29CE484222325ull;
    for (long i = 0; i < n; ++i) {
        soft_extended a, b;
        operands(cc.c, d, a, b);
        const soft_extended results[4] = {a + b, a - b, a * b, a / b};
        for (const soft_extended& r : results) digest = digest_step(digest, r);
        if constexpr (kHaveX87) {
            const long double x = hardware(a), y = hardware(b);
            const long double expected[4] = {x + y, x - y, x * y, x / y};
            for (int k = 0; k < 4; ++k) {
                if (!same_bits(results[k], expected[k]) && ++differences <= 5)
                    ADD_FAILURE() << "operation " << "+-*/"[k] << " of " << shown(a) << " and " << shown(b) << ": "
                                  << shown(results[k]) << ", the x87 " << shown(soft_extended(expected[k]));
            }
            const bool ordered[5] = {a < b, a == b, a > b, a <= b, a != b};
            const bool wanted[5] = {x < y, x == y, x > y, x <= y, x != y};
            for (int k = 0; k < 5; ++k)
                if (ordered[k] != wanted[k] && ++differences <= 5)
                    ADD_FAILURE() << "comparison " << k << " of " << shown(a) << " and " << shown(b);
        }
    }
    EXPECT_EQ(differences, 0);
    RecordProperty("digest", std::to_string(digest));
}

TEST_P(OwnTypeAgainstX87, ConversionsAgreeBitForBit) {
    const class_case& cc = GetParam();
    draws d(0xC0DE0000u + static_cast<std::uint64_t>(cc.c));
    const long n = cases() / 4;
    long differences = 0;
    for (long i = 0; i < n; ++i) {
        soft_extended a, b;
        operands(cc.c, d, a, b);
        const double to_double = static_cast<double>(a);
        const auto to_integer = static_cast<std::int64_t>(b);
        const std::uint64_t raw = d.next();
        const double some_double = std::bit_cast<double>(raw);
        const auto some_integer = static_cast<std::int64_t>(d.next() >> d.below(64));
        const soft_extended from_double(some_double);
        const soft_extended from_integer(some_integer);
        const soft_extended from_int32(static_cast<std::int32_t>(raw));
        if constexpr (kHaveX87) {
            const long double x = hardware(a), y = hardware(b);
            const double hw_double = static_cast<double>(x);
            if (std::bit_cast<std::uint64_t>(to_double) != std::bit_cast<std::uint64_t>(hw_double) &&
                !(to_double != to_double && hw_double != hw_double) && ++differences <= 5)
                ADD_FAILURE() << "to double: " << shown(a);
            const bool in_range = y > -0x1p63L && y < 0x1p63L;  // outside, C++ leaves the result undefined
            if (in_range && to_integer != static_cast<std::int64_t>(y) && ++differences <= 5)
                ADD_FAILURE() << "to integer: " << shown(b);
            if (!same_bits(from_double, static_cast<long double>(some_double)) && some_double == some_double &&
                ++differences <= 5)
                ADD_FAILURE() << "from double " << raw;
            if (!same_bits(from_integer, static_cast<long double>(some_integer)) && ++differences <= 5)
                ADD_FAILURE() << "from integer " << some_integer;
            if (!same_bits(from_int32, static_cast<long double>(static_cast<std::int32_t>(raw))) && ++differences <= 5)
                ADD_FAILURE() << "from int32 " << static_cast<std::int32_t>(raw);
        }
    }
    EXPECT_EQ(differences, 0);
}

// The 128-by-64-bit division both ways (the processor's instruction where there is one, and
// the reciprocal's estimate made exact that machines without one take) against the
// compiler's 128-bit division: random operands, and those at the edges of the range.
TEST(OwnTypeDivision, GivesTheExactQuotientAndRemainder) {
    draws d(0xD1D0000u);
    const long n = cases();
    long differences = 0;
    for (long i = 0; i < n; ++i) {
        std::uint64_t divisor = d.next() | (std::uint64_t{1} << 63);
        std::uint64_t hi = d.next() % divisor;
        std::uint64_t lo = d.next();
        switch (d.below(8)) {
            case 0: divisor = std::uint64_t{1} << 63; hi %= divisor; break;
            case 1: divisor = ~std::uint64_t{0}; break;
            case 2: hi = divisor - 1; lo = ~std::uint64_t{0}; break;
            case 3: hi = 0; lo >>= d.below(64); break;
            case 4: lo = 0; hi = divisor >> 1; break;  // the quotients of significands of the same value
            default: break;
        }
        const soft_uint128 numerator = (soft_uint128{hi} << 64) | lo;
        const auto quotient = static_cast<std::uint64_t>(numerator / divisor);
        const auto remainder = static_cast<std::uint64_t>(numerator % divisor);
        for (const soft_quotient q : {soft_divide(hi, lo, divisor), soft_divide_by_reciprocal(hi, lo, divisor)}) {
            if ((q.quotient != quotient || q.remainder != remainder) && ++differences <= 5)
                ADD_FAILURE() << std::hex << hi << ":" << lo << " / " << divisor << " gave " << q.quotient << " rest "
                              << q.remainder << ", not " << quotient << " rest " << remainder;
        }
    }
    EXPECT_EQ(differences, 0);
}

INSTANTIATE_TEST_SUITE_P(Classes, OwnTypeAgainstX87,
                         ::testing::Values(class_case{"ordinary", operand_class::ordinary},
                                           class_case{"wide", operand_class::wide},
                                           class_case{"aligned", operand_class::aligned},
                                           class_case{"one_tiny", operand_class::one_tiny},
                                           class_case{"ties", operand_class::ties},
                                           class_case{"midpoint_traps", operand_class::midpoint_traps},
                                           class_case{"edges", operand_class::edges},
                                           class_case{"reals", operand_class::reals}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
