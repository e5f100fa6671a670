// Independent experiments: each experiment of a run seeds from a clock reading of its
// own, waiting for the clock to move on when it still reads the previous one, and a
// clock that stands still is taken as it is after a bounded wait.
#include <signal.h>

#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.hpp"
#include "driver/experiment.hpp"
#include "driver/params.hpp"
#include "numeric/random.hpp"
#include "support/capture_stdout.hpp"
#include "support/current_directory.hpp"
#include "support/scratch_directory.hpp"

namespace {

// A fake clock that moves on to the next hundredth after a given number of sleeps.
time_of_day reading{10, 11, 12, 34};
int sleeps = 0;
int moves_after = -1;  // -1: never
int calls_after_sleep = 0;

time_of_day fake_clock() { return reading; }
void fake_sleep() {
    ++sleeps;
    if (sleeps == moves_after) ++reading.hundredths;
}
void count_call() { ++calls_after_sleep; }

std::uint32_t seed_of(const time_of_day& t) {
    return static_cast<std::uint32_t>(t.second * 256 + t.hundredths) << 16 |
           static_cast<std::uint32_t>(t.hour * 256 + t.minute);
}

// A record shared with other processes, faked: readings up to `taken_through` hundredths
// were taken by others; it is held by another process for the first `busy_claims` claims.
int taken_through = -1;
int busy_claims = 0;
int claims = 0;
claimed_reading fake_claim(clock_source clock) {
    ++claims;
    if (claims <= busy_claims) return {claim_outcome::busy, {}};
    const time_of_day t = clock();
    if (t.hundredths <= taken_through) return {claim_outcome::taken, t};
    taken_through = t.hundredths;
    return {claim_outcome::fresh, t};
}

class Reseed : public testing::Test {
protected:
    void SetUp() override {
        reading = {10, 11, 12, 34};
        sleeps = 0;
        moves_after = -1;
        calls_after_sleep = 0;
        taken_through = -1;
        busy_claims = 0;
        claims = 0;
        forget_previous_reading();
        set_clock_source(fake_clock);
        set_sleep_source(fake_sleep);
    }
    void TearDown() override {
        set_clock_source(local_time_of_day);
        set_sleep_source(sleep_a_millisecond);
        set_shared_readings(nullptr);
        forget_previous_reading();
    }
};

TEST_F(Reseed, FirstExperimentOfARunTakesTheClockAsItIs) {
    RESEED_FROM_CLOCK(count_call);
    EXPECT_EQ(sleeps, 0);
    EXPECT_EQ(RANDSEED, seed_of({10, 11, 12, 34}));
}

TEST_F(Reseed, AnotherReadingThanThePreviousIsTakenAtOnce) {
    RESEED_FROM_CLOCK(count_call);
    reading.hundredths = 35;
    RESEED_FROM_CLOCK(count_call);
    EXPECT_EQ(sleeps, 0);
    EXPECT_EQ(RANDSEED, seed_of({10, 11, 12, 35}));
}

TEST_F(Reseed, TheSameReadingWaitsUntilTheClockMovesOn) {
    RESEED_FROM_CLOCK(count_call);
    moves_after = 7;
    RESEED_FROM_CLOCK(count_call);
    EXPECT_EQ(sleeps, 7);
    EXPECT_EQ(calls_after_sleep, 7) << "the program can act on a break after every sleep";
    EXPECT_EQ(RANDSEED, seed_of({10, 11, 12, 35}));
}

// A frozen clock (as under faketime) gives the seed it gave before the wait existed,
// after the bounded number of sleeps, in every experiment.
TEST_F(Reseed, AFrozenClockIsTakenAfterTheBoundedWait) {
    RESEED_FROM_CLOCK(count_call);
    for (int experiment = 2; experiment <= 4; ++experiment) {
        sleeps = 0;
        RESEED_FROM_CLOCK(count_call);
        EXPECT_EQ(sleeps, RESEED_WAIT_SLEEPS);
        EXPECT_EQ(RANDSEED, seed_of({10, 11, 12, 34}));
    }
    EXPECT_LE(RESEED_WAIT_SLEEPS, 30) << "about 30 ms in all";
}

// The clock moves on every 3 sleeps; another process took every reading through .40, so
// the wait outlasts RESEED_WAIT_SLEEPS sleeps in all, as none of them is spent on a
// clock that stands still.
void fake_sleep_moving_every_third() {
    if (++sleeps % 3 == 0) ++reading.hundredths;
}

TEST_F(Reseed, ReadingsTakenByOtherProcessesAreWaitedForWhileTheClockMoves) {
    set_shared_readings(fake_claim);
    set_sleep_source(fake_sleep_moving_every_third);
    taken_through = 40;
    RESEED_FROM_CLOCK(count_call);
    EXPECT_EQ(RANDSEED, seed_of({10, 11, 12, 41}));
    EXPECT_EQ(sleeps, 21);
    EXPECT_EQ(calls_after_sleep, 21);
    // The next one waits for the clock to leave .41, which this run took.
    RESEED_FROM_CLOCK(count_call);
    EXPECT_EQ(RANDSEED, seed_of({10, 11, 12, 42}));
}

// A frozen clock whose reading another process took: the same bounded wait as in a run of
// its own, and the same seed.
TEST_F(Reseed, AFrozenClockTakenByAnotherProcessCostsTheSameBoundedWait) {
    set_shared_readings(fake_claim);
    taken_through = 34;
    RESEED_FROM_CLOCK(count_call);
    EXPECT_EQ(sleeps, RESEED_WAIT_SLEEPS);
    EXPECT_EQ(RANDSEED, seed_of({10, 11, 12, 34}));
}

// A record held for good (its holder stopped) is given up after the bounded wait; the
// clock is then read as without a record.
TEST_F(Reseed, ARecordHeldForGoodIsGivenUpAfterTheBoundedWait) {
    set_shared_readings(fake_claim);
    busy_claims = 1000000;
    RESEED_FROM_CLOCK(count_call);
    EXPECT_EQ(sleeps, RESEED_BUSY_SLEEPS);
    EXPECT_EQ(calls_after_sleep, RESEED_BUSY_SLEEPS);
    EXPECT_EQ(RANDSEED, seed_of({10, 11, 12, 34}));
    // A record held only for a moment is used once it is free.
    busy_claims = claims + 2;
    sleeps = 0;
    reading.hundredths = 50;
    RESEED_FROM_CLOCK(count_call);
    EXPECT_EQ(sleeps, 2);
    EXPECT_EQ(taken_through, 50);
}

void break_on_fifth_sleep() {
    if (++sleeps == 5) ::raise(SIGINT);
}

// A break during the wait ends the program as a break does anywhere: "^C", status 255.
TEST_F(Reseed, BreakDuringTheWaitEndsTheProgram) {
    EXPECT_EXIT(
        {
            console::start();
            set_sleep_source(break_on_fifth_sleep);
            RESEED_FROM_CLOCK(console::poll_break);
            RESEED_FROM_CLOCK(console::poll_break);
            std::_Exit(0);
        },
        testing::ExitedWithCode(255), "");
    // The same while the reading is one another process took, or the record is held.
    for (const int busy : {0, 1000000}) {
        EXPECT_EXIT(
            {
                console::start();
                set_shared_readings(fake_claim);
                taken_through = 99;
                busy_claims = busy;
                set_sleep_source(break_on_fifth_sleep);
                RESEED_FROM_CLOCK(console::poll_break);
                std::_Exit(0);
            },
            testing::ExitedWithCode(255), "");
    }
}

// The real clock: the readings from which the experiments of one run seed, seen through
// the swappable clock and the draw observer (the reading taken last before an
// experiment's first draw is the one it seeded from).
time_of_day last_reading{};
bool fresh_reading = false;
std::vector<time_of_day> seeded_from;

time_of_day watched_clock() {
    last_reading = local_time_of_day();
    fresh_reading = true;
    return last_reading;
}
void watch_draw(draw_kind, std::uint16_t) {
    if (!fresh_reading) return;
    seeded_from.push_back(last_reading);
    fresh_reading = false;
}

TEST(IndependentExperiments, QuickExperimentsOfARunSeedFromDistinctReadings) {
    scratch_directory directory;
    PARAMS = PARAM_REC_{};
    PARAMS.K = 1000;  // with error level 1 every experiment ends in its first generation
    PARAMS.G = 3.14L;
    PARAMS.E = 1;
    PARAMS.M = 0.9L;
    PARAMS.C = 0.5L;
    PARAMS.T = 0.95L;
    seeded_from.clear();
    forget_previous_reading();
    set_clock_source(watched_clock);
    set_draw_observer(watch_draw);
    {
        const current_directory here(directory.path());
        capture_stdout([] {
            for (int TJJ = 1; TJJ <= 20; ++TJJ) DEMO();
        });
    }
    set_draw_observer(nullptr);
    set_clock_source(local_time_of_day);
    forget_previous_reading();

    ASSERT_EQ(seeded_from.size(), 20u);
    std::set<std::tuple<int, int, int, int>> distinct;
    for (const time_of_day& t : seeded_from) distinct.insert({t.hour, t.minute, t.second, t.hundredths});
    EXPECT_EQ(distinct.size(), 20u) << "two experiments of the run started from the same reading";
}

}  // namespace
