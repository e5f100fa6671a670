// One experiment in-process: its derived limits, the end test, the starting draws, and
// the clock seam against the binary under a frozen clock.
#include "driver/experiment.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>

#include "support/capture_stdout.hpp"
#include "support/current_directory.hpp"
#include "driver/params.hpp"
#include "support/child_process.hpp"
#include "numeric/random.hpp"

namespace {

// Table cases show as their reason in test reports.
template <class Case>
    requires requires(const Case& c) { c.why; }
// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter. The
// constraint limits it to types with a `why` member, so DoneCase uses it and LimitCase keeps the
// default printing.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.why;
}

// Rounds an expected value through REAL and widens it back, because state fields read back as
// WORKING carry that rounding. A bare literal such as 2.56L could differ in its low bits.
WORKING stored(WORKING x) { return REAL(x); }

// Replaces the whole global record first, so no field keeps a value from an earlier test.
void set_params(std::int16_t k, WORKING g, std::int16_t e) {
    PARAMS = PARAM_REC_{};
    PARAMS.K = k;
    PARAMS.G = g;
    PARAMS.E = e;
    PARAMS.M = 0.9L;
    PARAMS.C = 0.5L;
    PARAMS.T = 0.95L;
    PARAMS.I = 1;
}

time_of_day ten_eleven() { return {10, 11, 12, 34}; }

struct LimitCase {
    std::int16_t error_level;
    std::int16_t capacity;
    WORKING limit;
    const char* line;
};
// Each limit is 256 * error_level / capacity: 1 / 100 gives 2.56, and -7 / 10 gives -179.2, so the
// sign carries through. The printed number has three decimals and is padded to at least eight
// characters; longer ones such as 33280.000 simply widen the line.
const LimitCase kLimits[] = {
    {100, 100, 256.0L, "Maximum # of generations =  256.000\r\n"},
    {1, 1000, 0.256L, "Maximum # of generations =    0.256\r\n"},
    {1, 100, 2.56L, "Maximum # of generations =    2.560\r\n"},
    {13000, 100, 33280.0L, "Maximum # of generations = 33280.000\r\n"},
    {32501, 1, 8320256.0L, "Maximum # of generations = 8320256.000\r\n"},
    {-7, 10, -179.2L, "Maximum # of generations = -179.200\r\n"},
};
class Initialize : public testing::TestWithParam<LimitCase> {};
TEST_P(Initialize, DerivesAndPrintsTheGenerationLimit) {
    const LimitCase& c = GetParam();
    set_params(c.capacity, 3.14L, c.error_level);
    set_clock_source(ten_eleven);
    auto s = std::make_unique<EXPERIMENT_STATE>();
    EXPECT_EQ(capture_stdout([&] { INITIALIZE(*s); }), c.line);
    // The clock source outlives the test, so it is put back for whichever test runs next.
    set_clock_source(local_time_of_day);
    EXPECT_EQ(static_cast<WORKING>(s->MAX_GENERATIONS), stored(c.limit));
    // K becomes the highest member index instead of the count, so a capacity of 1 leaves K at 0.
    EXPECT_EQ(s->K, c.capacity - 1);
    EXPECT_EQ(s->GENERATION_NUMBER, 1);
}
INSTANTIATE_TEST_SUITE_P(Experiment, Initialize, testing::ValuesIn(kLimits));

TEST(Experiment, ToleranceKeepsTheGoalsSignAndSeedComesFromTheClock) {
    set_params(100, -3.14L, 100);
    set_clock_source(ten_eleven);
    auto s = std::make_unique<EXPERIMENT_STATE>();
    capture_stdout([&] { INITIALIZE(*s); });
    set_clock_source(local_time_of_day);
    // Rounding happens twice: the goal is rounded when stored, then the quotient is rounded again.
    EXPECT_EQ(static_cast<WORKING>(s->CLOSE_ENOUGH), stored(stored(-3.14L) / 100.0L));
    // Seconds and hundredths form the upper 16 bits, hours and minutes the lower: 10:11:12.34
    // gives 3106 << 16 | 2571, or 0x0C220A0B.
    EXPECT_EQ(RANDSEED, (12u * 256 + 34) << 16 | (10u * 256 + 11));
}

struct DoneCase {
    const char* why;
    std::vector<WORKING> distances;
    WORKING tolerance;
    int generation;
    WORKING limit;
    bool finish;
    bool success;
    WORKING how_close;
};
// The far-member rows rely on MACH_INF being no more than 1.5E37: neither distance is below the
// search's starting value, so HOW_CLOSE stays there and is itself compared with the tolerance.
const DoneCase kDone[] = {
    {"a distance equal to the tolerance succeeds", {0.5L, 0.25L, 0.75L}, 0.25L, 1, 256.0L, true, true, 0.25L},
    {"just outside the tolerance goes on", {0.5L, 0.3L}, 0.25L, 1, 256.0L, false, false, 0.3L},
    {"generation 2 is below a limit of 2.56", {1.0L}, 0.0L, 2, 2.56L, false, false, 1.0L},
    {"generation 3 reaches a limit of 2.56", {1.0L}, 0.0L, 3, 2.56L, true, false, 1.0L},
    {"the limit is reached at equality", {1.0L}, 0.0L, 256, 256.0L, true, false, 1.0L},
    {"a limit below 1 ends generation 1", {1.0L}, 0.0L, 1, 0.256L, true, false, 1.0L},
    {"success and limit together count as success", {0.1L}, 0.25L, 256, 256.0L, true, true, 0.1L},
    {"a negative tolerance is never met", {0.0L}, -0.01L, 1, 256.0L, false, false, 0.0L},
    {"far members leave the search at MACH_INF", {2e37L, 1e38L}, 1.5e37L, 1, 256.0L, true, true, MACH_INF},
    {"far members and a small tolerance", {2e37L, 1e38L}, 1.0L, 1, 256.0L, false, false, MACH_INF},
};
class Done : public testing::TestWithParam<DoneCase> {};
TEST_P(Done, TestsToleranceThenLimit) {
    const DoneCase& c = GetParam();
    auto s = std::make_unique<EXPERIMENT_STATE>();
    s->K = static_cast<std::int16_t>(c.distances.size() - 1);
    for (std::size_t i = 0; i < c.distances.size(); ++i) s->HOW_FAR[i] = c.distances[i];
    // A zero here would win any search that ran one element too far. In the rows with distance 1.0
    // and tolerance 0.0 it would turn failure into success.
    s->HOW_FAR[c.distances.size()] = 0.0L;  // beyond K: never read
    s->CLOSE_ENOUGH = c.tolerance;
    s->GENERATION_NUMBER = c.generation;
    s->MAX_GENERATIONS = c.limit;
    s->SUCCESS = true;  // left over from nowhere: DONE decides afresh
    EXPECT_EQ(DONE(*s), c.finish);
    EXPECT_EQ(s->SUCCESS, c.success);
    EXPECT_EQ(static_cast<WORKING>(s->HOW_CLOSE), stored(c.how_close));
}
INSTANTIATE_TEST_SUITE_P(Experiment, Done, testing::ValuesIn(kDone));

// Filled by record_draw, which has no state of its own; a test must clear it before installing the
// observer.
std::vector<std::pair<draw_kind, std::uint16_t>> draws;
void record_draw(draw_kind kind, std::uint16_t bound) { draws.emplace_back(kind, bound); }

TEST(Experiment, StartingPopulationDrawsDecadeSignThenValuePerMember) {
    auto s = std::make_unique<EXPERIMENT_STATE>();
    s->K = 2;
    RANDSEED = 12345;
    draws.clear();
    set_draw_observer(record_draw);
    GENERATE_STARTING_POPULATION(*s);
    // Removed before the assertions, since a failing ASSERT_EQ returns from the test at once.
    set_draw_observer(nullptr);
    const std::vector<std::pair<draw_kind, std::uint16_t>> per_member = {
        {draw_kind::integer, 37}, {draw_kind::integer, 2}, {draw_kind::real, 0}};
    // K = 2 means members 0 to 2, with three draws each.
    ASSERT_EQ(draws.size(), 9u);
    for (std::size_t i = 0; i < draws.size(); ++i) {
        EXPECT_EQ(draws[i].first, per_member[i % 3].first) << "draw " << i;
        // Only integer draws have their bound compared; the 0 in the real entry is a filler.
        if (draws[i].first == draw_kind::integer) {
            EXPECT_EQ(draws[i].second, per_member[i % 3].second) << "draw " << i;
        }
    }
}

// The decade factor is multiplied up one rounding at a time: 10^36 built this way is
// 1.0000000000011755E36, not the stored real nearest to 10^36.
TEST(Experiment, StartingMemberUsesTheStepwiseRoundedDecade) {
    // A seed whose next step has 36 in its upper 16 bits, so the first decade is 36.
    const std::uint32_t inverse = [] {
        // An odd number is its own inverse modulo 8, so the start has 3 correct low bits. Each
        // pass doubles them, and unsigned wraparound does the reduction modulo 2^32.
        std::uint32_t x = 134775813u;  // Newton's iteration for the inverse modulo 2^32
        for (int i = 0; i < 5; ++i) x *= 2u - 134775813u * x;
        return x;
    }();
    const std::uint32_t first = 36u << 16;
    // Runs the generator step, seed * 134775813 + 1, backwards. The first draw then lands on 36 <<
    // 16, whose upper half modulo 37 is 36.
    RANDSEED = (first - 1u) * inverse;
    auto s = std::make_unique<EXPERIMENT_STATE>();
    s->K = 0;
    GENERATE_STARTING_POPULATION(*s);
    const std::uint32_t second = first * 134775813u + 1u, third = second * 134775813u + 1u;
    const WORKING sign = ((second >> 16) % 2u) == 0 ? -1.0L : 1.0L;
    // The third state is read as a signed number and its magnitude scaled by 2^31, giving 0 to 1:
    // 0xC0000000 is -1073741824, hence 0.5.
    const WORKING fraction = working_fabs(static_cast<WORKING>(static_cast<std::int32_t>(third))) / 2147483648.0L;
    EXPECT_EQ(static_cast<WORKING>(s->POP[0]), stored(fraction * stored(1.0000000000011755E36L) * sign));
    // Shows that the two decades give different members for this seed, so the check above can tell
    // them apart.
    EXPECT_NE(static_cast<WORKING>(s->POP[0]), stored(fraction * stored(1E36L) * sign));
}

// The seed seam: the library with its clock replaced runs exactly as the binary does
// with the system clock frozen at the same time of day.
TEST(Experiment, InjectedClockRunsAsTheBinaryUnderAFrozenClock) {
    if (GADEMO_BINARY_TRACES) GTEST_SKIP() << "gademo is built with traces on";
    // Both runs write GARESULT.DAT, so each gets a directory of its own.
    scratch_directory in_process, binary;
    set_params(100, 3.14159L, 100);
    set_clock_source(ten_eleven);
    std::string out;
    {
        current_directory here(in_process.path());
        auto s = std::make_unique<EXPERIMENT_STATE>();
        out = capture_stdout([&] { DEMO(*s); });
    }
    set_clock_source(local_time_of_day);

    // These arguments repeat the values set_params stored above, and frozen_time repeats
    // ten_eleven; change them together or the runs diverge.
    child_options options = program_in(binary.path(), {"100", "3.14159", "100", "0.9", "0.5", "0.95", "1"});
    options.frozen_time = "10:11:12.34";
    const child_result result = run_child(options);
    ASSERT_EQ(result.exit_code(), 0);
    // Makes sure the run got as far as reporting a result, as two empty outputs would also compare
    // equal.
    EXPECT_NE(out.find("Within"), std::string::npos);
    EXPECT_EQ(out, result.out);
    EXPECT_EQ(read_file(in_process.path() / "GARESULT.DAT"), read_file(binary.path() / "GARESULT.DAT"));
}

}  // namespace
