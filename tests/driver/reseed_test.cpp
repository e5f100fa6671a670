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

class Reseed : public testing::Test {
protected:
    void SetUp() override {
        reading = {10, 11, 12, 34};
        sleeps = 0;
        moves_after = -1;
        calls_after_sleep = 0;
        forget_previous_reading();
        set_clock_source(fake_clock);
        set_sleep_source(fake_sleep);
    }
    void TearDown() override {
        set_clock_source(local_time_of_day);
        set_sleep_source(sleep_a_millisecond);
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
