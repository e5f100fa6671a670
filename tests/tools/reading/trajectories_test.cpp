// The reading of trajectories files and console logs, malformed ones included.
#include "reading/trajectories.hpp"

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/reading/runs_by_hand.hpp"

namespace {

using reading::trajectory;

const std::string kSettings = "K:10 G:  3.14159000 E:10 M:0.900 CI:0.500 T:0.950";  // tolerance 10 %, limit 256

TEST(TrajectoriesFile, MalformedLinesAreReportedAndSkipped) {
    const std::string good = "3\t" + kSettings + "\tachieved\t4\t1:9.00000\n";
    // says is a fragment that the message must contain; five is the number of fields in a row of
    // version 1. Improvements are out of order when their generations go back, as in 2:5 1:6, and
    // also when one falls in the generation that achieved the goal, as 4:5 does in a run that
    // ended at 4.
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
        // The default pieces of 7 bytes cut lines across feeds, so each case also tests that the
        // scanner joins them again.
        const tools_test::scanned_trajectories got =
            tools_test::scan_trajectories(tools_test::kTrajectoriesHeader + c.line + good);
        ASSERT_EQ(got.problems.size(), 1u) << c.line;
        EXPECT_EQ(got.problems[0].first, 3);
        EXPECT_NE(got.problems[0].second.find(c.says), std::string::npos) << got.problems[0].second;
        ASSERT_EQ(got.runs.size(), 1u);
        EXPECT_EQ(got.runs[0].experiment, 3);
    }
}

TEST(TrajectoriesFile, OtherFilesAndCutLines) {
    // Another version, another file, a header of one version over the columns of the
    // other, nothing at all: one problem and no trajectory.
    const std::string v1_columns = "experiment\tsettings\toutcome\tgeneration\timprovements\n";
    // The elements must all be std::string for the type of the list to be deduced, hence the
    // explicit constructions. For the empty text feed() is not called at all, so its one problem
    // comes from finish().
    for (const std::string& bytes :
         {std::string("# gademo trajectories 3\n") + "x\n", std::string("K:100 ...\r\n"),
          "# gademo trajectories 2\n" + v1_columns + "1\t" + kSettings + "\tachieved\t4\t\n", std::string()}) {
        const tools_test::scanned_trajectories got = tools_test::scan_trajectories(bytes);
        EXPECT_EQ(got.runs.size(), 0u);
        EXPECT_EQ(got.problems.size(), 1u) << bytes;
    }
    // A last line without its line end (a write cut short) is left out.
    const std::string line = "1\t" + kSettings + "\tachieved\t4\t1:9.00000\n";
    // The second copy of the line stops after 20 characters, in the middle of the goal.
    const tools_test::scanned_trajectories cut =
        tools_test::scan_trajectories(tools_test::kTrajectoriesHeader + line + line.substr(0, 20));
    EXPECT_EQ(cut.runs.size(), 1u);
    ASSERT_EQ(cut.problems.size(), 1u);
    EXPECT_NE(cut.problems[0].second.find("no line end"), std::string::npos);
    // A line beyond the longest is reported, not held: the next line is read.
    const std::string huge =
        tools_test::kTrajectoriesHeader + std::string(reading::trajectory_scanner::kLongestLine + 1, '9') + "\n" + line;
    // Pieces of 65536 bytes instead of 7 keep the number of feeds small for so long a line.
    const tools_test::scanned_trajectories skipped = tools_test::scan_trajectories(huge, 1 << 16);
    EXPECT_EQ(skipped.runs.size(), 1u);
    ASSERT_EQ(skipped.problems.size(), 1u);
    EXPECT_NE(skipped.problems[0].second.find("longer than"), std::string::npos);
}

// Version 2 adds where each experiment came from: its seed and the program that ran it.
// Both versions read to the same trajectories otherwise.
const std::string kHeader2 =
    "# gademo trajectories 2\nexperiment\tsettings\toutcome\tgeneration\timprovements\tseed\tprogram\n";

// The second run is a miss with an empty improvements field, which is valid, and its seed is the
// largest 32-bit value.
TEST(TrajectoriesFile, VersionTwoGivesEachSeedAndProgram) {
    const std::string first = "1\t" + kSettings + "\tachieved\t5\t1:80.00000 3:30.00000\t203557387\tgademo 1.0.0\n";
    const std::string second = "2\t" + kSettings + "\tmissed\t256\t\t4294967295\tgademo 0.9.0\n";
    const tools_test::scanned_trajectories two = tools_test::scan_trajectories(kHeader2 + first + second);
    EXPECT_TRUE(two.problems.empty());
    ASSERT_EQ(two.runs.size(), 2u);
    EXPECT_EQ(two.runs[0].seed, 203557387u);
    EXPECT_EQ(two.runs[0].program, "gademo 1.0.0");
    EXPECT_EQ(two.runs[1].seed, 4294967295u);
    EXPECT_EQ(two.runs[1].program, "gademo 0.9.0");

    // The same first experiment without its last two columns: the seed stays unset and the program
    // empty, and neither is a problem in version 1.
    const tools_test::scanned_trajectories one = tools_test::scan_trajectories(tools_test::kTrajectoriesHeader + "1\t" + kSettings + "\tachieved\t5\t1:80.00000 3:30.00000\n");
    ASSERT_EQ(one.runs.size(), 1u);
    EXPECT_FALSE(one.runs[0].seed.has_value());
    EXPECT_EQ(one.runs[0].program, "");
    EXPECT_EQ(one.runs[0].improvements.size(), two.runs[0].improvements.size());
    // Written with a seed, a line takes the two columns of version 2.
    trajectory t = one.runs[0];
    // trajectory_line takes the percentages as text from here, matched by place to the
    // improvements in generations 1 and 3, so there must be one text for each improvement.
    t.printed = {"80.00000", "30.00000"};
    EXPECT_EQ(reading::trajectory_line(t), "1\t" + kSettings + "\tachieved\t5\t1:80.00000 3:30.00000\n");
    t.seed = 203557387;
    t.program = "gademo 1.0.0";
    EXPECT_EQ(reading::trajectory_line(t), first);

    // The header fixes the columns for the whole file, so a row of five fields is refused under
    // version 2. A seed must be plain digits within 32 bits: 4294967296 is one too large, and a
    // sign or an empty field is refused too. In the last case 6:1.0 lies beyond generation 5,
    // where the run ended.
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
    for (const bad_case& c : cases) {
        const tools_test::scanned_trajectories got = tools_test::scan_trajectories(kHeader2 + c.line + first);
        ASSERT_EQ(got.problems.size(), 1u) << c.line;
        EXPECT_EQ(got.problems[0].first, 3);
        EXPECT_NE(got.problems[0].second.find(c.says), std::string::npos) << got.problems[0].second;
        ASSERT_EQ(got.runs.size(), 1u);
        // The seed is checked because the bad lines carry experiment number 1 as well, so that
        // number could not tell which line was kept.
        EXPECT_EQ(got.runs[0].seed, 203557387u);
    }
}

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
    tools_test::trajectory_keeper keeper;
    reading::log_trajectories converter(keeper);
    // Pieces of 5 bytes cut lines and CR LF pairs across feeds. The second experiment opens on the
    // same line as a prompt and must still be recognised.
    for (std::size_t i = 0; i < log.size(); i += 5) converter.feed(std::string_view(log).substr(i, 5));
    converter.finish();
    const tools_test::scanned_trajectories& c = keeper.found;
    ASSERT_EQ(c.runs.size(), 2u);
    // The log carries no experiment numbers, so the converter counts them itself, and it leaves
    // the FOM out of the settings.
    EXPECT_EQ(reading::trajectory_line(c.runs[0]),
              "1\tK:100 G:  3.14159000 E:2 M:0.900 CI:0.500 T:0.950\tmissed\t6\t1:40.00000 3:20.00000\n");
    EXPECT_EQ(reading::trajectory_line(c.runs[1]),
              "2\tK:100 G:  3.14159000 E:2 M:0.900 CI:0.500 T:0.950\tachieved\t1\t\n");
    // The experiment cut off at the end is dropped without a problem, unlike a cut line in a
    // trajectories file.
    EXPECT_TRUE(c.problems.empty());
}

}  // namespace

// gademo writes the whole parameter text before " FOM:" beside a trajectory; the record
// cuts it at 80 characters, the trajectory never does.
TEST(TrajectoriesFile, SettingsOfAnyLengthAreRead) {
    // The text with the goal of 1e35 has 86 characters, more than a record holds, and is still
    // accepted. A text must reach a whole T and end there: a T cut short, no T, or a FOM after it
    // makes settings_fields return false.
    struct settings_case {
        const char* why;
        std::string settings;
        bool read;
    } cases[] = {
        {"a goal of about 1e20 in fixed notation: 69 characters",
         "K:1000 G:99999999999948619800.00000000 E:20 M:0.900 CI:0.500 T:0.950", true},
        {"a goal of 1e35, the longest fixed form",
         "K:1000 G:99999999999999996863366107917975552.00000000 E:32767 M:0.900 CI:0.500 T:0.950", true},
        {"the scientific form from 1e36", "K:1000 G: 1.00000000000000000E+0036 E:20 M:0.900 CI:0.500 T:0.950", true},
        {"a text cut inside T", "K:1000 G:99999999999999996863366107917975552.00000000 E:32767 M:0.900 CI:0.500 T:0.", false},
        {"no T at all", "K:10 G:  3.14159000 E:10 M:0.900 CI:0.500", false},
        {"a figure of merit", "K:10 G:  3.14159000 E:10 M:0.900 CI:0.500 T:0.950 FOM:   1.000", false},
    };
    for (const settings_case& c : cases) {
        reading::parameter_fields fields;
        EXPECT_EQ(reading::settings_fields(c.settings, fields), c.read) << c.why;
        // The fields are looked at only after a true return. The accepted texts all have K:1000
        // and T:0.950, so a new accepted case with other values would fail these checks.
        if (c.read) {
            EXPECT_EQ(fields.capacity, "1000") << c.why;
            EXPECT_EQ(fields.transcription, "0.950") << c.why;
        }
        // A console log of such a run gives the same settings.
        const std::string log = "Maximum # of generations =    5.120\r\n" + c.settings +
                                " FOM:   1.000\r\nAchieved goal in generation      1\r\n";
        tools_test::trajectory_keeper keeper;
        reading::log_trajectories converter(keeper);
        // The whole log goes in as one piece here, where the console log test above feeds it 5
        // bytes at a time.
        converter.feed(log);
        converter.finish();
        // Refused texts go through the converter as well, but what it makes of them is not
        // checked.
        if (!c.read) continue;
        ASSERT_EQ(keeper.found.runs.size(), 1u) << c.why;
        EXPECT_EQ(keeper.found.runs[0].settings, c.settings) << c.why;
    }
}
