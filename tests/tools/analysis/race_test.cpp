// A race as the report shows it: each round's verdict worked out again from the first
// runs of each setting, checked against race.tsv's states, and how the race ended.
#include "analysis/race.hpp"

#include <gtest/gtest.h>

#include "tools/reading/runs_by_hand.hpp"

namespace {

using reading::race_state;
using tools_test::experiment_of;
using tools_test::setting_text;

// A small error level, so that a miss, which would cost at most 154 generations at K=10
// (E x 256 / K), leaves the ert's interval narrow.
const std::string kA = setting_text(10, "3.14159000", 6, "0.500");
const std::string kTwin = setting_text(10, "3.14159000", 6, "0.600");
const std::string kDear = setting_text(40, "3.14159000", 6, "0.500");

// Runs of two settings that cost the same (the same generations, at the same K) and of a
// third whose runs cost four times as much (the same generations at four times K), given
// job by job.
std::vector<analysis::race_setting_runs> runs_of_three() {
    analysis::race_run_collector c;
    for (int job = 0; job < 40; ++job)
        for (const std::string* s : {&kA, &kTwin, &kDear})
            for (int i = 0; i < 25; ++i) {
                c.add(experiment_of(*s, true, std::to_string(10 + (job * 25 + i) * 7 % 21)));
            }
    return c.take();
}

reading::race_row row(std::uint64_t round, const std::string& s, std::uint64_t runs, race_state state) {
    return {round, s, runs, state};
}

TEST(SummariseRace, JudgesEachRoundAgainOnTheFirstRunsOfItsSettings) {
    const std::vector<analysis::race_setting_runs> runs = runs_of_three();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].runs.size(), 1000u);
    const reading::race_rules rules{700, 1200, 100, 25, {}};
    const std::vector<reading::race_row> rows = {
        row(1, kA, 100, race_state::racing), row(1, kTwin, 100, race_state::racing), row(1, kDear, 100, race_state::out),
        row(2, kA, 700, race_state::left), row(2, kTwin, 700, race_state::left)};
    const analysis::race_summary s = analysis::summarise_race(rows, rules, runs);
    ASSERT_EQ(s.rounds.size(), 2u);
    const analysis::race_round& first = s.rounds[0];
    EXPECT_EQ(first.round, 1u);
    EXPECT_EQ(first.runs, 100u);
    EXPECT_DOUBLE_EQ(first.alpha, statistics::race_alpha(1));
    EXPECT_DOUBLE_EQ(first.level, statistics::verdict_level(3, statistics::race_alpha(1)));
    EXPECT_TRUE(first.complete);
    EXPECT_TRUE(first.agrees);
    ASSERT_EQ(first.entries.size(), 3u);
    EXPECT_EQ(first.entries[0].verdict.place, statistics::standing::best);
    EXPECT_EQ(first.entries[0].verdict.runs, 100u) << "the first 100 runs only";
    EXPECT_EQ(first.entries[2].settings, kDear);
    EXPECT_EQ(first.entries[2].state, race_state::out);
    EXPECT_GT(first.entries[2].verdict.ratio.bounds.low, 1.0) << "the evidence of its drop";
    EXPECT_DOUBLE_EQ(first.entries[2].verdict.ratio.ratio, 4.0);
    EXPECT_DOUBLE_EQ(s.rounds[1].level, statistics::verdict_level(2, statistics::race_alpha(2)));
    EXPECT_EQ(s.rounds[1].entries[0].verdict.runs, 700u);
    EXPECT_EQ(s.end, analysis::race_end::most_runs);
    EXPECT_EQ(s.settings, 3u);
    EXPECT_EQ(s.spent, 1500u);
    EXPECT_EQ(s.each, 700u);
}

TEST(SummariseRace, SaysWhereTheFolderNoLongerGivesRaceTsv) {
    const std::vector<analysis::race_setting_runs> runs = runs_of_three();
    const reading::race_rules rules{2000, 1200, 100, 25, {}};
    // race.tsv keeps the dear one racing, which its runs drop; then asks for more runs than there are.
    const analysis::race_summary s = analysis::summarise_race(
        {row(1, kA, 100, race_state::racing), row(1, kTwin, 100, race_state::racing),
         row(1, kDear, 100, race_state::racing), row(2, kA, 1500, race_state::racing),
         row(2, kTwin, 1500, race_state::racing), row(2, kDear, 1500, race_state::racing)},
        rules, runs);
    ASSERT_EQ(s.rounds.size(), 2u);
    EXPECT_TRUE(s.rounds[0].complete);
    EXPECT_FALSE(s.rounds[0].agrees);
    EXPECT_FALSE(s.rounds[1].complete);
    EXPECT_EQ(s.end, analysis::race_end::going_on);
}

TEST(SummariseRace, TellsHowTheRaceEnded) {
    const std::vector<analysis::race_setting_runs> runs = runs_of_three();
    const analysis::race_summary alone = analysis::summarise_race(
        {row(1, kA, 100, race_state::left), row(1, kDear, 100, race_state::out)}, {2000, 1200, 100, 25, {}}, runs);
    EXPECT_EQ(alone.end, analysis::race_end::one_left);
    EXPECT_TRUE(alone.rounds[0].agrees);
    const analysis::race_summary within = analysis::summarise_race(
        {row(1, kA, 1000, race_state::left), row(1, kTwin, 1000, race_state::left)}, {2000, 1200, 100, 25, "1.5"}, runs);
    EXPECT_EQ(within.end, analysis::race_end::within);
    EXPECT_TRUE(within.rounds[0].within);
    EXPECT_TRUE(analysis::summarise_race({}, {2000, 1200, 100, 25, {}}, runs).rounds.empty());
}

}  // namespace
