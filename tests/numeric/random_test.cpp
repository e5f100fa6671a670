/*
 * Checks the random source through its one piece of shared state, the global RANDSEED. A draw
 * first steps the seed and then derives its result from the new seed, so a test that wants a
 * particular result sets RANDSEED to seed_before(stepped) and draws once. Reseeding replaces the
 * seed with the packed time of day, read from a clock source that the tests swap for a frozen one.
 */
#include "numeric/random.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/seed.hpp"

namespace {

// The seed goes from 0 to 1 and from 1 to 0x08088406, as seed * 0x08088405 + 1 modulo 2^32 gives.
// Integer and real draws share this one sequence.
TEST(RandomSource, StepsTheSeedBeforeEveryDraw) {
    RANDSEED = 0;
    std::vector<std::uint32_t> seeds;
    EXPECT_EQ(RANDOM_INT(0), 0);  // still steps
    seeds.push_back(RANDSEED);
    RANDOM_INT(7);
    seeds.push_back(RANDSEED);
    RANDOM_REAL();
    seeds.push_back(RANDSEED);
    RANDOM_INT(1);
    seeds.push_back(RANDSEED);
    EXPECT_EQ(seeds, (std::vector<std::uint32_t>{0x00000001u, 0x08088406u, 0xDC6DAC1Fu, 0x33DC589Cu}));
}

struct IntCase {
    std::uint32_t stepped;
    std::uint16_t n;
    std::uint16_t value;
};
void PrintTo(const IntCase& c, std::ostream* os) { *os << std::hex << c.stepped << std::dec << " mod " << c.n; }
// The upper 16 bits are taken modulo n: 0xFFFF is 65535, and 65535 mod 1000 is 535. A bound of 0
// gives 0 instead of a division by zero.
const IntCase kIntCases[] = {
    {0xFFFF0000u, 65535, 0},    // 65535 mod 65535
    {0xFFFFFFFFu, 1000,  535},  // upper 16 bits only
    {0x002F1234u, 48,    47},
    {0x00301234u, 48,    0},
    {0x12345678u, 0,     0},
    {0x12345678u, 1,     0},
    {0x80000000u, 2,     0},
    {0x80010000u, 2,     1},
};
class RandomInt : public testing::TestWithParam<IntCase> {};
TEST_P(RandomInt, IsTheUpperHalfModuloN) {
    RANDSEED = seed_before(GetParam().stepped);
    EXPECT_EQ(RANDOM_INT(GetParam().n), GetParam().value);
    // Also confirms that seed_before undid exactly one step, on which the expected value depends.
    EXPECT_EQ(RANDSEED, GetParam().stepped);
}
INSTANTIATE_TEST_SUITE_P(Examples, RandomInt, testing::ValuesIn(kIntCases));

TEST(RandomInt, StaysBelowItsBound) {
    RANDSEED = 12345;
    for (std::uint16_t n : {1, 2, 24, 37, 48, 1000, 65535})
        for (int i = 0; i < 20000; ++i) ASSERT_LT(RANDOM_INT(n), n);
}

struct RealCase {
    std::uint32_t stepped;
    WORKING value;
};
void PrintTo(const RealCase& c, std::ostream* os) { *os << std::hex << c.stepped; }
// The seed is read as a signed number: 0xC0000000 is -2^30, whose magnitude over 2^31 is 0.5. The
// most negative seed gives exactly 1.0, so the upper bound is inclusive.
const RealCase kRealCases[] = {
    {0x00000000u, 0.0L},
    {0x80000000u, 1.0L},  // |-2^31| / 2^31
    {0x7FFFFFFFu, 2147483647.0L / 2147483648.0L},
    {0xFFFFFFFFu, 1.0L / 2147483648.0L},
    {0x40000000u, 0.5L},
    {0xC0000000u, 0.5L},
    {0x00000001u, 1.0L / 2147483648.0L},
};
class RandomReal : public testing::TestWithParam<RealCase> {};
TEST_P(RandomReal, IsTheSignedSeedMagnitudeOver2To31) {
    RANDSEED = seed_before(GetParam().stepped);
    EXPECT_EQ(RANDOM_REAL(), GetParam().value);
}
INSTANTIATE_TEST_SUITE_P(Examples, RandomReal, testing::ValuesIn(kRealCases));

TEST(RandomReal, IsAMultipleOf2ToMinus31ThatStoresExactly) {
    RANDSEED = 777;
    for (int i = 0; i < 100000; ++i) {
        const WORKING x = RANDOM_REAL();
        ASSERT_GE(x, 0.0L);
        ASSERT_LE(x, 1.0L);
        // Multiplying by a power of two is exact, so a fraction left here would come from the draw
        // itself.
        const WORKING scaled = x * 2147483648.0L;
        ASSERT_EQ(scaled, static_cast<WORKING>(static_cast<std::int64_t>(scaled)));
        // A multiple of 2^-31 up to 1 needs at most 32 bits and fits the 40 of a REAL.
        ASSERT_EQ(static_cast<WORKING>(REAL(x)), x);
    }
}

struct ClockCase {
    time_of_day time;
    std::uint32_t seed;
};
void PrintTo(const ClockCase& c, std::ostream* os) {
    *os << c.time.hour << ":" << c.time.minute << ":" << c.time.second << "." << c.time.hundredths;
}
// From the highest byte down the seed holds second, hundredths, hour and minute: 12, 34, 10, 11
// become 0C 22 0A 0B.
const ClockCase kClockCases[] = {
    {{10, 11, 12, 34}, 0x0C220A0Bu},
    {{23, 59, 59, 99}, 0x3B63173Bu},
    {{0, 0, 0, 0},     0x00000000u},
};
// At namespace scope, so that the clock lambda can read it without a capture.
time_of_day frozen_time;
class ReseedFromClock : public testing::TestWithParam<ClockCase> {
protected:
    // Puts the real clock back even after a failed check, so later tests do not see the frozen
    // time.
    void TearDown() override { set_clock_source(local_time_of_day); }
};
TEST_P(ReseedFromClock, PacksTheTimeOfDay) {
    frozen_time = GetParam().time;
    set_clock_source([] { return frozen_time; });
    // A nonzero start shows that the old seed is replaced and not mixed in.
    RANDSEED = 0xDEADBEEFu;
    RESEED_FROM_CLOCK();
    EXPECT_EQ(RANDSEED, GetParam().seed);
}
INSTANTIATE_TEST_SUITE_P(Examples, ReseedFromClock, testing::ValuesIn(kClockCases));

}  // namespace
