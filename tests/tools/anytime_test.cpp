// The anytime views worked out by hand on a small trajectories file, and the reading of
// trajectories files and console logs, malformed ones included.
#include <cmath>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "garesult/anytime.hpp"
#include "garesult/anytime_command.hpp"
#include "garesult/trajectories.hpp"

namespace {

using garesult::anytime_builder;
using garesult::anytime_setting;
using garesult::trajectory;

const std::string kHeader = "# gademo trajectories 1\nexperiment\tsettings\toutcome\tgeneration\timprovements\n";
// The limit follows from E x 256 / K = 10 x 256 / 10.
const std::string kSettings = "K:10 G:  3.14159000 E:10 M:0.900 CI:0.500 T:0.950";  // tolerance 10 %, limit 256

// Keeps whatever the scanner or the log converter reports, in order, so that a test can look at
// runs and problems afterwards.
struct collected : garesult::trajectory_handler {
    std::vector<trajectory> runs;
    std::vector<std::pair<long long, std::string>> problems;
    void on_trajectory(const trajectory& t) override { runs.push_back(t); }
    void on_problem(long long line, const std::string& message) override { problems.emplace_back(line, message); }
};

// Feeds the bytes in small pieces, so that lines, fields and numbers are split between calls and
// the scanner has to join them again. The call of finish is what brings an unfinished last line to
// light. A piece must be above 0, or the loop would not advance.
collected scan(const std::string& bytes, std::size_t piece = 7) {
    collected c;
    garesult::trajectory_scanner scanner(c);
    for (std::size_t i = 0; i < bytes.size(); i += piece) scanner.feed(std::string_view(bytes).substr(i, piece));
    scanner.finish();
    return c;
}

std::vector<anytime_setting> views_of(const std::string& bytes, garesult::anytime_options options) {
    anytime_builder builder(std::move(options));
    // The loop binds to a member of the temporary that scan returns, which keeps the whole
    // temporary alive until the loop ends.
    for (const trajectory& t : scan(bytes).runs) builder.add(t);
    return builder.finish();
}

// Two runs: one reaches the goal in generation 5, one misses (limit 256).
const std::string kTwoRuns = kHeader + "1\t" + kSettings + "\tachieved\t5\t1:80.00000 3:30.00000 4:12.00000\n" + "2\t" +
                             kSettings + "\tmissed\t256\t1:150.00000 2:60.00000 10:20.00000\n";

TEST(AnytimeViews, FixedTargetByHand) {
    // Targets 100, 50, 10 (the tolerance): run 1 reaches them in generations 1, 3 and 5
    // (the goal), run 2 in 2 and 10 and never; in evaluations (K = 10) 10, 30, 50, 20, 100.
    const auto views = views_of(kTwoRuns, {{100, 50, 10}, {}, garesult::cost_unit::evaluations});
    ASSERT_EQ(views.size(), 1u);
    const anytime_setting& v = views[0];
    EXPECT_EQ(v.runs, 2u);
    EXPECT_EQ(v.achieved, 1u);
    // Two runs with three targets make six pairs, and each pair reached adds 1/6 at its cost. Run
    // 2 never gets within 10 %, so the curve stops at 5/6.
    const std::vector<std::pair<double, double>> ecdf = {{10, 1.0 / 6}, {20, 2.0 / 6}, {30, 3.0 / 6},
                                                         {50, 4.0 / 6}, {100, 5.0 / 6}};
    EXPECT_EQ(v.ecdf, ecdf);
    ASSERT_EQ(v.per_target.size(), 3u);
    // Both runs reach this target, so the ert is the plain mean of their costs: 15 evaluations.
    EXPECT_DOUBLE_EQ(v.per_target[0].ert, (10 + 20) / 2.0);
    EXPECT_DOUBLE_EQ(v.per_target[1].ert, (30 + 100) / 2.0);
    // Only run 1 succeeds here, so the sum of 50 and 2560 is divided by 1.
    EXPECT_DOUBLE_EQ(v.per_target[2].ert, 50 + 2560);  // the miss costs its 256 generations
    EXPECT_EQ(v.per_target[2].reached, 1u);
    EXPECT_DOUBLE_EQ(v.budget, 2560);

    // The same runs counted in generations: every cost is a tenth of the one above, as K is 10,
    // and the shares stay as they are.
    const auto in_generations = views_of(kTwoRuns, {{100, 50, 10}, {}, garesult::cost_unit::generations});
    EXPECT_DOUBLE_EQ(in_generations[0].per_target[2].ert, 5 + 256);
    EXPECT_EQ(in_generations[0].ecdf.front(), (std::pair<double, double>{1, 1.0 / 6}));
}

TEST(AnytimeViews, FixedBudgetByHand) {
    // Budgets in evaluations: 5 is within no generation; 40 is generation 4 (best 12 and
    // 60); 50 is generation 5, where run 1 is within the tolerance (10) and run 2 at 60.
    const auto views = views_of(kTwoRuns, {{100, 50, 10}, {5, 40, 50}, garesult::cost_unit::evaluations});
    const anytime_setting& v = views[0];
    ASSERT_EQ(v.table.size(), 3u);
    // One generation costs 10 evaluations, so a budget of 5 buys none. No distance is known yet:
    // the median is infinite and no target counts as reached.
    EXPECT_TRUE(std::isinf(v.table[0].at.median));
    EXPECT_EQ(v.table[0].below, (std::vector<double>{0, 0, 0}));
    // The lower quartile lies a quarter of the way from 12 to 60: 12 + 0.25 x 48 = 24.
    EXPECT_DOUBLE_EQ(v.table[1].at.q1, 24);  // type 7 over {12, 60}
    EXPECT_DOUBLE_EQ(v.table[1].at.median, 36);
    EXPECT_DOUBLE_EQ(v.table[1].at.q3, 48);
    // Shares of the runs within 100, 50 and 10 %: both 12 and 60 are within 100, only 12 is within
    // 50, and neither is within 10.
    EXPECT_EQ(v.table[1].below, (std::vector<double>{1, 0.5, 0}));
    // Run 1 has reached the goal by now and counts with the tolerance itself, 10, since the file
    // prints no percentage for that generation: (10 + 60) / 2 = 35.
    EXPECT_DOUBLE_EQ(v.table[2].at.median, 35);
    EXPECT_EQ(v.table[2].below, (std::vector<double>{1, 0.5, 0.5}));
    // The curve runs from generation 1 to the limit; at the end run 2 stands at 20.
    ASSERT_FALSE(v.curve.empty());
    EXPECT_DOUBLE_EQ(v.curve.front().budget, 10);
    EXPECT_DOUBLE_EQ(v.curve.front().median, (80 + 150) / 2.0);
    EXPECT_DOUBLE_EQ(v.curve.back().budget, 2560);
    EXPECT_DOUBLE_EQ(v.curve.back().median, (10 + 20) / 2.0);
}

// The argument is the error level E, and the last target is the tolerance 100 / E percent.
TEST(AnytimeViews, DefaultTargetsRunFromTheGoalToTheTolerance) {
    const std::vector<double> t = garesult::default_targets(100);
    ASSERT_EQ(t.size(), static_cast<std::size_t>(garesult::kDefaultTargets));
    EXPECT_EQ(t.front(), 100);
    EXPECT_EQ(t.back(), 1);
    // The targets are evenly spaced on a log axis. From 100 down to 1 there are two decades in
    // nine steps, so each target is the one before divided by 10^(2/9), about 1.67.
    for (std::size_t i = 1; i < t.size(); ++i) EXPECT_NEAR(std::log10(t[i - 1] / t[i]), 2.0 / 9, 1e-12);
    // With E=1 the tolerance is already 100 %, where the targets start, so a single target is left
    // instead of repeated ones.
    EXPECT_EQ(garesult::default_targets(1), std::vector<double>{100});
    // A negative goal prints negative percentages; their size counts, and the goal is never reached.
    const std::string negative = kHeader + "1\tK:10 G: -3.14159000 E:10 M:0.900 CI:0.500 T:0.950\tmissed\t256\t1:-50.00000 7:-5.00000\n";
    // No targets are given, so the default ones apply, and the last of them is the tolerance of 10
    // %.
    const auto v = views_of(negative, {{}, {}, garesult::cost_unit::generations});
    EXPECT_EQ(v[0].per_target.back().reached, 1u);  // 5 % is within the tolerance's size
    EXPECT_DOUBLE_EQ(v[0].per_target.back().ert, 7);
}

// Every case puts one bad line between the header and a good line. Exactly one problem must be
// reported, and the good line must still be read, which shows that the scanner recovers at the
// next line end.
TEST(TrajectoriesFile, MalformedLinesAreReportedAndSkipped) {
    const std::string good = "3\t" + kSettings + "\tachieved\t4\t1:9.00000\n";
    // Improvements have to rise in generation and come before the generation in which the goal was
    // reached: 2 then 1 is refused, and so is 4 in a run that achieved the goal in generation 4.
    // The column count is exact as well, with one too few or one too many both refused.
    struct bad_case {
        std::string line;
        const char* says;
    } cases[] = {
        {"x\t" + kSettings + "\tachieved\t4\t\n", "experiment"},
        {"1\tK:10 G:nonsense\tachieved\t4\t\n", "settings"},
        {"1\t" + kSettings + " FOM:   1.000\tachieved\t4\t\n", "settings"},
        {"1\t" + kSettings + "\treached\t4\t\n", "outcome"},
        {"1\t" + kSettings + "\tachieved\t0\t\n", "generation"},
        {"1\t" + kSettings + "\tachieved\t4\t2:5 1:6\n", "out of order"},
        {"1\t" + kSettings + "\tachieved\t4\t4:5\n", "out of order"},
        {"1\t" + kSettings + "\tachieved\t4\t1:five\n", "GENERATION:PERCENT"},
        {"1\t" + kSettings + "\tachieved\t4\n", "five"},
        {"1\t" + kSettings + "\tachieved\t4\t\textra\n", "five"},
    };
    for (const bad_case& c : cases) {
        const collected got = scan(kHeader + c.line + good);
        ASSERT_EQ(got.problems.size(), 1u) << c.line;
        EXPECT_EQ(got.problems[0].first, 3);
        // Only a telling word of the message is compared, so its wording can change around that
        // word.
        EXPECT_NE(got.problems[0].second.find(c.says), std::string::npos) << got.problems[0].second;
        ASSERT_EQ(got.runs.size(), 1u);
        EXPECT_EQ(got.runs[0].experiment, 3);
    }
}

TEST(TrajectoriesFile, OtherFilesAndCutLines) {
    // Another version, another file, a header of one version over the columns of the
    // other, nothing at all: one problem and no trajectory.
    const std::string v1_columns = "experiment\tsettings\toutcome\tgeneration\timprovements\n";
    // The third text has further lines after the mismatched header. They must not add problems of
    // their own: once the header is refused, the rest is passed over.
    for (const std::string& bytes :
         {std::string("# gademo trajectories 3\n") + "x\n", std::string("K:100 ...\r\n"),
          "# gademo trajectories 2\n" + v1_columns + "1\t" + kSettings + "\tachieved\t4\t\n", std::string()}) {
        const collected got = scan(bytes);
        EXPECT_EQ(got.runs.size(), 0u);
        EXPECT_EQ(got.problems.size(), 1u) << bytes;
    }
    // A last line without its line end (a write cut short) is left out.
    const std::string line = "1\t" + kSettings + "\tachieved\t4\t1:9.00000\n";
    // The first line is whole and is kept; the second is its first 20 characters and ends without
    // a line end.
    const collected cut = scan(kHeader + line + line.substr(0, 20));
    EXPECT_EQ(cut.runs.size(), 1u);
    ASSERT_EQ(cut.problems.size(), 1u);
    EXPECT_NE(cut.problems[0].second.find("no line end"), std::string::npos);
    // A line beyond the longest is reported, not held: the next line is read.
    const std::string huge = kHeader + std::string(garesult::trajectory_scanner::kLongestLine + 1, '9') + "\n" + line;
    // Larger pieces than usual, as seven bytes at a time would take very many calls for a line of
    // this length.
    const collected skipped = scan(huge, 1 << 16);
    EXPECT_EQ(skipped.runs.size(), 1u);
    ASSERT_EQ(skipped.problems.size(), 1u);
    EXPECT_NE(skipped.problems[0].second.find("longer than"), std::string::npos);
}

// Version 2 adds where each experiment came from: its seed and the program that ran it.
// Both versions read to the same trajectories otherwise.
const std::string kHeader2 =
    "# gademo trajectories 2\nexperiment\tsettings\toutcome\tgeneration\timprovements\tseed\tprogram\n";

TEST(TrajectoriesFile, VersionTwoGivesEachSeedAndProgram) {
    const std::string first = "1\t" + kSettings + "\tachieved\t5\t1:80.00000 3:30.00000\t203557387\tgademo 1.0.0\n";
    // 4294967295 is 2^32 - 1, the largest seed that fits in 32 bits. The improvements column is
    // empty, which is allowed as long as its tabs are there.
    const std::string second = "2\t" + kSettings + "\tmissed\t256\t\t4294967295\tgademo 0.9.0\n";
    const collected two = scan(kHeader2 + first + second);
    EXPECT_TRUE(two.problems.empty());
    ASSERT_EQ(two.runs.size(), 2u);
    EXPECT_EQ(two.runs[0].seed, 203557387u);
    EXPECT_EQ(two.runs[0].program, "gademo 1.0.0");
    EXPECT_EQ(two.runs[1].seed, 4294967295u);
    EXPECT_EQ(two.runs[1].program, "gademo 0.9.0");

    const collected one = scan(kHeader + "1\t" + kSettings + "\tachieved\t5\t1:80.00000 3:30.00000\n");
    ASSERT_EQ(one.runs.size(), 1u);
    // Version 1 has no column for the seed, so it is absent rather than 0, which could be taken
    // for a real seed.
    EXPECT_FALSE(one.runs[0].seed.has_value());
    EXPECT_EQ(one.runs[0].program, "");
    EXPECT_EQ(one.runs[0].improvements.size(), two.runs[0].improvements.size());
    // Written with a seed, a line takes the two columns of version 2.
    trajectory t = one.runs[0];
    // The two printed texts pair with the two improvements read from the line, and their digits
    // are the ones the expected line shows.
    t.printed = {"80.00000", "30.00000"};
    EXPECT_EQ(garesult::trajectory_line(t), "1\t" + kSettings + "\tachieved\t5\t1:80.00000 3:30.00000\n");
    // Setting the seed and the program is all that changes between the two expected lines. The
    // second must equal the version 2 line that was read above, so writing and reading agree.
    t.seed = 203557387;
    t.program = "gademo 1.0.0";
    EXPECT_EQ(garesult::trajectory_line(t), first);

    // The seed must be plain digits within 32 bits: 4294967296 is one too large, and a sign is
    // refused even in +7, as is an empty field. The program may not be empty either. The rule for
    // the order of improvements holds as in version 1.
    struct bad_case {
        std::string line;
        const char* says;
    } cases[] = {
        {"1\t" + kSettings + "\tachieved\t5\t\n", "seven"},  // a line of version 1
        {"1\t" + kSettings + "\tachieved\t5\t\t1\tgademo 1.0.0\textra\n", "seven"},
        {"1\t" + kSettings + "\tachieved\t5\t\t4294967296\tgademo 1.0.0\n", "seed"},
        {"1\t" + kSettings + "\tachieved\t5\t\t-1\tgademo 1.0.0\n", "seed"},
        {"1\t" + kSettings + "\tachieved\t5\t\t+7\tgademo 1.0.0\n", "seed"},
        {"1\t" + kSettings + "\tachieved\t5\t\t\tgademo 1.0.0\n", "seed"},
        {"1\t" + kSettings + "\tachieved\t5\t\t7\t\n", "program"},
        {"1\t" + kSettings + "\tachieved\t5\t6:1.0\t7\tgademo 1.0.0\n", "out of order"},
    };
    // The line after the bad one is a good one, and its seed shows that it was read in full.
    for (const bad_case& c : cases) {
        const collected got = scan(kHeader2 + c.line + first);
        ASSERT_EQ(got.problems.size(), 1u) << c.line;
        EXPECT_EQ(got.problems[0].first, 3);
        EXPECT_NE(got.problems[0].second.find(c.says), std::string::npos) << got.problems[0].second;
        ASSERT_EQ(got.runs.size(), 1u);
        EXPECT_EQ(got.runs[0].seed, 203557387u);
    }
}

// The log gives each experiment its progress lines first, then its settings line, then its
// outcome, so a run is complete only when the outcome has been read. The second experiment starts
// in the middle of a line, behind the prompt.
TEST(TrajectoriesFile, ConsoleLogGivesTheLinesGademoWrites) {
    // Two experiments as the console shows them: improvements only where the size drops,
    // the miss's last generation (6) after its last progress line.
    const std::string log =
        "Maximum # of generations =    5.120\r\n"
        "Within 40.00000% of goal condition in generation 1\r\n"
        "Within 45.00000% of goal condition in generation 2\r\n"
        "Within 20.00000% of goal condition in generation 3\r\n"
        "Within 20.00000% of goal condition in generation 4\r\n"
        "Within 25.00000% of goal condition in generation 5\r\n"
        "K:100 G:  3.14159000 E:2 M:0.900 CI:0.500 T:0.950 FOM:   0.853\r\n"
        "No better than ave. random search                5\r\n"
        "Enter number of experiments : Maximum # of generations =    5.120\r\n"
        "K:100 G:  3.14159000 E:2 M:0.900 CI:0.500 T:0.950 FOM:   5.120\r\n"
        "Achieved goal in generation      1\r\n"
        "Maximum # of generations =    5.120\r\n"
        "Within 40.00000% of goal condition in generation 1\r\n";  // cut off: left out
    collected c;
    garesult::log_trajectories converter(c);
    // Five bytes at a time split words, numbers and line ends between calls.
    for (std::size_t i = 0; i < log.size(); i += 5) converter.feed(std::string_view(log).substr(i, 5));
    converter.finish();
    ASSERT_EQ(c.runs.size(), 2u);
    // The percentages run 40, 45, 20, 20, 25, and only a new smallest one is kept: 40 in
    // generation 1 and 20 in generation 3. The limit 2 x 256 / 100 = 5.12 rounds up to 6, one more
    // than the last progress line. The settings lose their FOM field.
    EXPECT_EQ(garesult::trajectory_line(c.runs[0]),
              "1\tK:100 G:  3.14159000 E:2 M:0.900 CI:0.500 T:0.950\tmissed\t6\t1:40.00000 3:20.00000\n");
    // The goal was reached in generation 1, before any progress line, so the improvements column
    // is empty but its tab remains.
    EXPECT_EQ(garesult::trajectory_line(c.runs[1]), "2\tK:100 G:  3.14159000 E:2 M:0.900 CI:0.500 T:0.950\tachieved\t1\t\n");
    // The experiment cut off at the end of the log is dropped without being reported as a problem.
    EXPECT_TRUE(c.problems.empty());
}

TEST(AnytimeViews, OutputsStayValidWithoutAnyReachedTarget) {
    // The only improvement is not a number, so this run never comes within any target and its best
    // distance stays infinite.
    const std::string never = kHeader + "1\t" + kSettings + "\tmissed\t256\t1:NaN\n";
    const auto views = views_of(never, {{}, {1e6}, garesult::cost_unit::evaluations});
    std::ostringstream json, csv, ert;
    garesult::print_budget_table(json, views, garesult::cost_unit::evaluations, garesult::format::json);
    garesult::print_ert_per_target(ert, views, garesult::cost_unit::evaluations, garesult::format::json);
    garesult::print_budget_curve(csv, views, garesult::cost_unit::evaluations, garesult::format::csv);
    // JSON has no number for infinity, so the value is null and a note beside it says why.
    EXPECT_NE(json.str().find("\"median\":null,\"median_note\":\"infinite\""), std::string::npos) << json.str();
    EXPECT_NE(ert.str().find("\"ert\":null,\"ert_note\":\"infinite\""), std::string::npos) << ert.str();
    EXPECT_EQ(json.str().find("nan"), std::string::npos);
    EXPECT_EQ(csv.str().find("nan"), std::string::npos);
    // Even with no target reached, the script must still hold a plot command for gnuplot.
    EXPECT_NE(garesult::target_script(views, garesult::cost_unit::evaluations, garesult::image_kind::svg).find("plot "),
              std::string::npos);
}

// The word after an option is taken as its list only if it reads as numbers above 0. Otherwise it
// stays among the words, as with s, which may be an input. Written with an equals sign, the list
// is split off and the bare option is kept.
TEST(AnytimeCommandLine, ListsAreTakenOnlyWhereTheyCannotBeInputs) {
    using words = std::vector<std::string>;
    struct list_case {
        words given, kept;
        std::string targets, budgets;
    } cases[] = {
        {{"--targets", "s", "--svg", "t.svg"}, {"--targets", "s", "--svg", "t.svg"}, "", ""},
        {{"--targets", "10,1,0.1", "s"}, {"--targets", "s"}, "10,1,0.1", ""},
        {{"--targets=10", "--budget=100,1e4", "s"}, {"--targets", "--budget", "s"}, "10", "100,1e4"},
        {{"--budget", "--csv"}, {"--budget", "--csv"}, "", ""},
        {{"--budget", "-5"}, {"--budget", "-5"}, "", ""},   // not a list of numbers above 0
        {{"--targets="}, {"--targets"}, ",", ""},           // refused later as an empty list
    };
    // Both results start empty for each case, so an option without a list has to leave its text
    // empty.
    for (const list_case& c : cases) {
        std::string targets, budgets;
        EXPECT_EQ(garesult::take_anytime_lists(c.given, targets, budgets), c.kept) << c.given[0];
        EXPECT_EQ(targets, c.targets);
        EXPECT_EQ(budgets, c.budgets);
    }
    // One empty item spoils the whole list: the result is empty, not the two numbers around the
    // gap. A valid list keeps the order in which it was given.
    EXPECT_TRUE(garesult::positive_list("1,,2").empty());
    EXPECT_EQ(garesult::positive_list("1e2,0.5"), (std::vector<double>{100, 0.5}));
}

// Everything that can be checked without images comes first, so that it still runs where gnuplot
// is missing and only the rest is skipped.
TEST(AnytimeViews, ReportSectionHoldsBothViews) {
    const auto views = views_of(kTwoRuns, {{}, {}, garesult::cost_unit::evaluations});
    const std::string text = garesult::anytime_section_html(views, garesult::cost_unit::evaluations, false);
    // Searching backwards from position 0 can match only at the very start, so the heading must
    // open the section.
    EXPECT_EQ(text.rfind("<h2 id=\"anytime\">Anytime views</h2>", 0), 0u);
    EXPECT_EQ(text.find("<svg"), std::string::npos);
    // The captions have to be there even though no images were asked for.
    for (const char* caption : {"Runtime distribution over targets", "ert per target", "Best distance so far by budget"})
        EXPECT_NE(text.find(std::string("<figcaption>") + caption), std::string::npos) << caption;
    if (!garesult::gnuplot_available()) GTEST_SKIP() << "gnuplot is not installed (Debian package gnuplot-nox)";
    const std::string images = garesult::anytime_section_html(views, garesult::cost_unit::evaluations, true);
    std::size_t svgs = 0;
    // Each search starts one character past the last match, so every opening tag is counted once.
    // Three are expected, one for each caption above.
    for (std::size_t at = images.find("<svg"); at != std::string::npos; at = images.find("<svg", at + 1)) ++svgs;
    EXPECT_EQ(svgs, 3u);
    EXPECT_EQ(images.find("<?xml"), std::string::npos);  // inline elements, without their prolog
}

}  // namespace
