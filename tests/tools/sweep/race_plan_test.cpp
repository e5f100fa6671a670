// The plan of a race: the runs of each round from the settings left and the rules alone,
// the race's grid, and race.tsv replayed against the plan.
#include "sweep/race_plan.hpp"

#include <gtest/gtest.h>

namespace {

// In order: the most runs of a setting, the runs a round shares out, the least a setting gets in a
// round, and the runs of a job. The expected numbers in this file are worked out from these
// values.
const reading::race_rules kRules{2000, 1200, 100, 25, {}};

// Both run counts are totals of one setting since the start of the race, not the runs of a single
// round.
struct RoundCase {
    const char* why;
    std::size_t left;
    std::uint64_t so_far, after;
};

// The share is 1200 over the settings left, raised to at least 100, rounded up to whole jobs of 25
// and added to the runs so far, with the sum capped at 2000. Twenty settings would get 60 each, so
// they get 100; two at 1650 would reach 2250, so they stop at 2000.
const RoundCase kRounds[] = {
    {"eight settings share the round", 8, 0, 150},
    {"the least a setting gets", 20, 0, 100},
    {"a share rounded up to whole jobs", 7, 0, 175},  // 1200 / 7 = 171.4
    {"three share it", 3, 650, 1050},
    {"two get half each", 2, 1050, 1650},
    {"one left would get all of it", 1, 0, 1200},
    {"never beyond the most runs", 2, 1650, 2000},
    {"at the most runs nothing more", 2, 2000, 2000},
};

TEST(RacePlan, GivesEachRoundsRunsFromTheSettingsLeftAlone) {
    for (const RoundCase& c : kRounds) EXPECT_EQ(sweep::runs_after_round(kRules, c.left, c.so_far), c.after) << c.why;
    // The cap wins over whole jobs: 1000 + 600 is cut to 1010, which leaves a job of 10 runs.
    const reading::race_rules odd{1010, 1200, 100, 25, {}};
    EXPECT_EQ(sweep::runs_after_round(odd, 2, 1000), 1010u) << "the last job of a setting is shorter";
}

TEST(RaceGrid, HoldsEverySettingAtItsMostRunsInJobs) {
    const std::vector<sweep::setting> settings = {{"10", "3.14159", "20", "0.5", "0.5", "0.95", "10"},
                                                  {"20", "3.14159", "20", "0.5", "0.5", "0.95", "10"}};
    const reading::race_rules rules{60, 1200, 100, 25, {}};
    // The grid replaces the experiments count of the settings passed in: 60 runs become jobs of
    // 25, 25 and 10, so two settings make six lines, with the jobs of a setting side by side.
    const std::vector<sweep::setting> grid = sweep::race_grid(settings, rules);
    ASSERT_EQ(grid.size(), 6u);
    const char* sizes[] = {"25", "25", "10", "25", "25", "10"};
    for (std::size_t j = 0; j < 6; ++j) {
        EXPECT_EQ(grid[j][sweep::kExperimentsIndex], sizes[j]) << j;
        EXPECT_EQ(grid[j][0], j < 3 ? "10" : "20") << j;
    }
    // The way back from grid to settings works only if the grid is exactly what the rules would
    // produce, as the refusals below show.
    const std::vector<sweep::setting> back = sweep::race_settings(grid, rules);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1][0], "20");
    const sweep::stream_layout layout = sweep::layout_of(grid);
    EXPECT_EQ(layout.runs, (std::vector<std::uint64_t>{60, 60})) << "streams spaced for the most runs";
    // Settings are counted from 0 but jobs from 1, across the whole grid. The second setting owns
    // jobs 4 to 6, and its first 50 runs are jobs 4 and 5.
    EXPECT_EQ(sweep::jobs_for_runs(layout, 1, 50, rules), (std::vector<unsigned long long>{4, 5}));
    EXPECT_EQ(sweep::jobs_for_runs(layout, 0, 60, rules), (std::vector<unsigned long long>{1, 2, 3}));

    // Each change starts from a fresh copy of the grid, so that every throw has a single cause: a
    // wrong job size, a missing job, or a job whose settings differ from its neighbours'.
    std::vector<sweep::setting> changed = grid;
    changed[2][sweep::kExperimentsIndex] = "9";
    EXPECT_THROW(sweep::race_settings(changed, rules), sweep::usage_error);
    changed = grid;
    changed.pop_back();
    EXPECT_THROW(sweep::race_settings(changed, rules), sweep::usage_error);
    changed = grid;
    changed[1][3] = "0.9";
    EXPECT_THROW(sweep::race_settings(changed, rules), sweep::usage_error) << "a setting's jobs are of one setting";
}

const std::vector<std::string> kTexts = {"A", "B", "C"};

reading::race_row row(std::uint64_t round, const char* setting, std::uint64_t runs, reading::race_state state) {
    return {round, setting, runs, state};
}

using reading::race_state;

TEST(ReplayRace, FollowsTheRoundsOfTheFile) {
    // The totals follow the plan: 1200 / 3 = 400 for three settings, then 1200 / 2 = 600 more for
    // the two left, giving 1000 and 1600.
    const std::vector<reading::race_row> rows = {
        row(1, "A", 400, race_state::racing), row(1, "B", 400, race_state::out), row(1, "C", 400, race_state::racing),
        row(2, "A", 1000, race_state::racing), row(2, "C", 1000, race_state::racing),
        row(3, "A", 1600, race_state::left), row(3, "C", 1600, race_state::out)};
    // No rows at all is a valid race that has not begun, with every setting still in it.
    sweep::race_progress p = sweep::replay_race({}, kTexts, kRules);
    EXPECT_EQ(p.rounds, 0u);
    EXPECT_EQ(p.left(), 3u);
    EXPECT_FALSE(p.over);
    // The first five rows are two whole rounds, as if the race had been stopped there. B keeps the
    // 400 runs it had when it dropped out.
    p = sweep::replay_race(std::vector<reading::race_row>(rows.begin(), rows.begin() + 5), kTexts, kRules);
    EXPECT_EQ(p.rounds, 2u);
    EXPECT_EQ(p.runs, (std::vector<std::uint64_t>{1000, 400, 1000}));
    EXPECT_EQ(p.left(), 2u);
    // The rows hold totals, so the sum takes the last total of each setting: 1000 + 400 + 1000.
    // Adding up the rows would count the first round twice for A and C.
    EXPECT_EQ(p.spent(), 2400u);
    EXPECT_FALSE(p.over);
    p = sweep::replay_race(rows, kTexts, kRules);
    EXPECT_TRUE(p.over);
    EXPECT_EQ(p.left(), 1u);
    EXPECT_EQ(p.states[0], race_state::left);
}

// The last field is a piece of the expected message, so a refusal for another reason fails the
// test too.
struct BadReplay {
    const char* why;
    std::vector<reading::race_row> rows;
    const char* says;
};

TEST(ReplayRace, RefusesRowsThatLeaveThePlan) {
    // A first round that keeps to the plan in settings and runs, so that the states alone decide
    // whether it is taken.
    const auto r1 = [](race_state a, race_state b, race_state c) {
        return std::vector<reading::race_row>{row(1, "A", 400, a), row(1, "B", 400, b), row(1, "C", 400, c)};
    };
    auto plus = [](std::vector<reading::race_row> rows, const std::vector<reading::race_row>& more) {
        rows.insert(rows.end(), more.begin(), more.end());
        return rows;
    };
    const race_state R = race_state::racing, O = race_state::out, L = race_state::left;
    // Rows must come in the order of kTexts, without the settings that are out. When B turns up
    // again in round 2, the replay is waiting for C, so the message names C.
    const BadReplay cases[] = {
        {"a setting missing", {row(1, "A", 400, R), row(1, "C", 400, R)}, "no line for round 1 of setting B"},
        {"settings out of order", {row(1, "B", 400, R), row(1, "A", 400, R), row(1, "C", 400, R)}, "no line"},
        {"other runs than the plan's", {row(1, "A", 400, R), row(1, "B", 300, R), row(1, "C", 400, R)}, "300 runs"},
        {"a setting of another race", plus(r1(R, R, R), {row(1, "D", 400, R)}), "was not in it"},
        {"a setting out before", plus(r1(R, O, R), {row(2, "A", 1000, R), row(2, "B", 1000, R), row(2, "C", 1000, R)}),
         "no line for round 2 of setting C"},
        {"a round after the last", plus(r1(L, O, L), {row(2, "A", 1000, L)}), "after the race's last round"},
        {"a round that both ends and goes on", r1(L, R, R), "both ends the race and goes on"},
        {"every setting out", r1(O, O, O), "drops every setting"},
        {"one setting left racing", r1(R, O, O), "leaves one setting racing"},
    };
    for (const BadReplay& c : cases) {
        try {
            sweep::replay_race(c.rows, kTexts, kRules);
            ADD_FAILURE() << c.why << ": taken";
        } catch (const sweep::usage_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.why << ": " << e.what();
        }
    }
    // This case needs its own rules: with at most 400 runs the first round already reaches the
    // cap, so no setting may go on racing.
    const reading::race_rules small{400, 1200, 100, 25, {}};
    try {
        sweep::replay_race(r1(R, R, R), kTexts, small);
        ADD_FAILURE() << "a race that goes on at its most runs";
    } catch (const sweep::usage_error& e) {
        EXPECT_NE(std::string(e.what()).find("reaches the most runs and goes on"), std::string::npos) << e.what();
    }
}

// The rows a round adds: its settings in the order of the grid, those the verdict drops
// out, the others racing, or left when the race ends.
TEST(RoundRows, GiveEverySettingOfTheRoundItsState) {
    const sweep::race_progress before = sweep::replay_race(
        {row(1, "A", 400, race_state::racing), row(1, "B", 400, race_state::out), row(1, "C", 400, race_state::racing)},
        kTexts, kRules);
    // The flags are indexed by all settings of the race, not by those left. B's flag is false
    // although it dropped out earlier, and it must still get no row.
    const std::vector<bool> out = {false, false, true};
    const std::vector<reading::race_row> going = sweep::round_rows(before, 2, 1000, out, false, kTexts);
    ASSERT_EQ(going.size(), 2u);
    EXPECT_EQ(going[0].setting, "A");
    EXPECT_EQ(going[0].state, race_state::racing);
    EXPECT_EQ(going[1].setting, "C");
    EXPECT_EQ(going[1].state, race_state::out);
    EXPECT_EQ(going[1].runs, 1000u);
    // Ending the race changes only the settings that stay: A becomes left instead of racing, while
    // C is out either way.
    const std::vector<reading::race_row> ending = sweep::round_rows(before, 2, 1000, out, true, kTexts);
    EXPECT_EQ(ending[0].state, race_state::left);
    EXPECT_EQ(ending[1].state, race_state::out);
}

// A race ends with one setting, within the ratio, or at the most runs.
TEST(RoundEndsRace, OnEachOfItsThreeRules) {
    statistics::round_verdict v;
    v.out = {false, true, false};
    // Two settings are left at 1000 of 2000 runs and the verdict is not within the ratio, so no
    // rule applies. The checks after it switch on one rule at a time.
    EXPECT_FALSE(sweep::round_ends_race(v, 1000, kRules));
    EXPECT_TRUE(sweep::round_ends_race(v, 2000, kRules));
    v.within = true;
    EXPECT_TRUE(sweep::round_ends_race(v, 1000, kRules));
    // Reset so that the last check rests on the single remaining setting alone.
    v.within = false;
    v.out = {false, true, true};
    EXPECT_TRUE(sweep::round_ends_race(v, 1000, kRules));
}

// A setting's streams hold as many runs apart as the cycle of 2^32 draws has room for.
TEST(StreamLimit, IsTheCycleOverTheMostDrawsOfARun) {
    const sweep::setting s = {"10", "3.14159", "20", "0.9", "0.5", "0.95", "1"};
    // The division rounds down, since a run that does not fit whole has no room. The fixed number
    // below also catches a change in most_draws, which this line would follow unnoticed.
    EXPECT_EQ(sweep::stream_limit(s), (std::uint64_t{1} << 32) / sweep::most_draws(10, 20));
    EXPECT_EQ(sweep::stream_limit(s), 52512u) << "as the manual says";
}

}  // namespace
