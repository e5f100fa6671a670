// The race's section of the report: how it ended, its rounds with each drop's evidence,
// and the final set.
#include "views/race_view.hpp"

#include <gtest/gtest.h>

#include "tools/reading/runs_by_hand.hpp"
#include "views/figure.hpp"

namespace {

using reading::race_state;
using tools_test::experiment_of;
using tools_test::setting_text;

// kDear differs from kA only in its K, 40 against 10, so runs of equal length cost it four times
// as much; kB differs from kA only in M, so its runs cost the same.
const std::string kA = setting_text(10, "3.14159000", 6, "0.500");
const std::string kB = setting_text(10, "3.14159000", 6, "0.600");
const std::string kDear = setting_text(40, "3.14159000", 6, "0.500");

std::vector<analysis::race_setting_runs> runs_of(const std::vector<std::string>& settings) {
    analysis::race_run_collector c;
    // The text handed over cycles through 10, 17 and 24, since i * 7 % 21 is 0, 7, 14 and then 0
    // again. Every setting gets the same sequence, so a cost ratio between two settings comes from
    // K alone.
    for (const std::string& s : settings)
        for (int i = 0; i < 400; ++i) c.add(experiment_of(s, true, std::to_string(10 + i * 7 % 21)));
    return c.take();
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // Moving on by one character after a match keeps the search from finding the same place for
    // ever, and counts overlapping matches too.
    for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; ++at) ++n;
    return n;
}

TEST(RaceSection, ShowsTheRoundsEachDropsEvidenceAndTheFinalSet) {
    // The run counts are totals so far, not runs added by the round: 3 * 100 in round 1 and 300
    // more for each of the two settings left make the 900 asserted below, against 3 * 400 = 1,200
    // for the full grid.
    const analysis::race_summary race = analysis::summarise_race(
        {{1, kA, 100, race_state::racing}, {1, kB, 100, race_state::racing}, {1, kDear, 100, race_state::out},
         {2, kA, 400, race_state::left}, {2, kB, 400, race_state::left}},
        {400, 1200, 100, 25, {}}, runs_of({kA, kB, kDear}));
    const std::string html = views::race_section_html("my race", race);
    EXPECT_NE(html.find("<h2 id=\"race\">Race</h2>"), std::string::npos);
    EXPECT_NE(html.find("The race in my race (gasweep --race)"), std::string::npos);
    EXPECT_NE(html.find("The race ended at its most runs, 400 each, with: <strong>K=10 M=0.500</strong> (the best), "
                        "<strong>K=10 M=0.600</strong>. 900 runs in all, where the full grid of its 3 settings at the "
                        "400 runs each that it ended with takes 1,200.</p>"),
              std::string::npos)
        << html;
    // The rounds: one row each, the drop with its ratio and interval at the round's level.
    EXPECT_EQ(count(html, "<tr><td class=\"n\">"), 2u) << html;
    EXPECT_NE(html.find("<td class=\"n\">0.025</td><td class=\"n\">98.75%</td><td class=\"n\">3</td>"),
              std::string::npos)
        << html;
    // Entry 2 of the first round is kDear, third in the list above. The bounds are read from the
    // summary, so this checks how they are shown and not the statistics, while 4.000 is fixed by
    // hand as 40 / 10.
    const statistics::ratio_estimate& drop = race.rounds[0].entries[2].verdict.ratio;
    EXPECT_NE(html.find("K=40 M=0.500: 4.000 (" + views::table_figure(drop.bounds.low, 3) + ".." +
                        views::table_figure(drop.bounds.high, 3) + ")"),
              std::string::npos)
        << html;
    // The final set: the last round's settings, the best marked.
    EXPECT_NE(html.find("The settings of the last round, round 2, at 99.167%"), std::string::npos) << html;
    EXPECT_NE(html.find("<tr class=\"best\"><td>K=10 M=0.500</td><td class=\"n\">400</td>"), std::string::npos) << html;
    EXPECT_EQ(html.find("the runs in the folder do not give"), std::string::npos);
}

TEST(RaceSection, SaysARaceGoingOnAndRoundsTheFolderDoesNotGive) {
    // kDear is recorded as still racing after 100 runs, though the same runs go with its drop in
    // the test above, so the record and the folder's evidence disagree and the section has to say
    // so.
    const analysis::race_summary race = analysis::summarise_race(
        {{1, kA, 100, race_state::racing}, {1, kDear, 100, race_state::racing}}, {2000, 1200, 100, 25, {}},
        runs_of({kA, kDear}));
    const std::string html = views::race_section_html("r", race);
    EXPECT_NE(html.find("The race is not over: 1 round done."), std::string::npos) << html;
    EXPECT_NE(html.find("<em>the runs in the folder do not give these drops</em>"), std::string::npos) << html;
    EXPECT_NE(views::race_section_html("r", analysis::summarise_race({}, {2000, 1200, 100, 25, {}}, {}))
                  .find("No round has ended yet."),
              std::string::npos);
}

// A race.tsv made by hand may hold any text; it is shown, never run.
TEST(RaceSection, EscapesWhatRaceTsvHolds) {
    const std::string hostile = "<script>alert(1)</script>";
    // The hostile setting is given no runs at all, so its 100 recorded ones are not covered and
    // the note about fewer runs is due.
    const analysis::race_summary race = analysis::summarise_race(
        {{1, hostile, 100, race_state::left}, {1, kA, 100, race_state::left}}, {100, 1200, 100, 25, {}},
        runs_of({kA}));
    const std::string html = views::race_section_html("<b>folder</b>", race);
    EXPECT_EQ(html.find("<script>"), std::string::npos) << html;
    EXPECT_EQ(html.find("<b>folder"), std::string::npos) << html;
    EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos) << html;
    EXPECT_NE(html.find("<em>the folder holds fewer runs than race.tsv gives</em>"), std::string::npos) << html;
    // Made visible once: a backslash is shown doubled, a control byte as its escape, not more.
    const std::string odd = "K=1\\x\x01";
    const std::string shown = views::race_section_html(
        odd, analysis::summarise_race({{1, odd, 100, race_state::left}}, {100, 1200, 100, 25, {}}, {}));
    EXPECT_NE(shown.find("K=1\\\\x\\x01"), std::string::npos) << shown;
    // Four backslashes would mean the text had been made visible twice. It serves both as folder
    // name and as setting, so this covers both places.
    EXPECT_EQ(shown.find("K=1\\\\\\\\x"), std::string::npos) << shown;
}

}  // namespace
