/*
 * Checks the two tab-separated texts a race keeps, its table of rounds and its rules, and the
 * reading of such a file from disk. Each text is written and parsed back, then damaged in one way
 * at a time to see that the parser refuses it and gives a reason. The parsers return an optional
 * and put the reason into the string passed as the last argument. The file tests work in a scratch
 * directory and put different kinds of file under the same name.
 */
#include "reading/race_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "support/scratch_directory.hpp"

namespace {

// The fields are round, setting, runs and state, each parted by one tab. Rows 1 and 2 share round
// 1 and row 3 opens round 2, so together they form a valid table, while row 3 placed first does
// not.
const std::string kRow1 = "1\tK:10 G:  3.14159000 E:20 M:0.500 CI:0.500 T:0.950\t100\tracing\n";
const std::string kRow2 = "1\tK:20 G:  3.14159000 E:20 M:0.500 CI:0.500 T:0.950\t100\tout\n";
const std::string kRow3 = "2\tK:10 G:  3.14159000 E:20 M:0.500 CI:0.500 T:0.950\t200\tleft\n";

TEST(RaceTable, ReadsWhatItWrites) {
    const std::vector<reading::race_row> rows = {
        {1, "K:10 G:  3.14159000 E:20 M:0.500 CI:0.500 T:0.950", 100, reading::race_state::racing},
        {1, "K:20 G:  3.14159000 E:20 M:0.500 CI:0.500 T:0.950", 100, reading::race_state::out},
        {2, "K:10 G:  3.14159000 E:20 M:0.500 CI:0.500 T:0.950", 200, reading::race_state::left}};
    std::string text = reading::race_table_header();
    for (const reading::race_row& r : rows) text += reading::race_row_line(r);
    EXPECT_EQ(text, "round\tsetting\truns\tstate\n" + kRow1 + kRow2 + kRow3);
    std::string why;
    const std::optional<std::vector<reading::race_row>> read = reading::parse_race_table(text, why);
    ASSERT_TRUE(read) << why;
    // The size must be right before the loop below indexes the parsed rows.
    ASSERT_EQ(read->size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ((*read)[i].round, rows[i].round);
        EXPECT_EQ((*read)[i].setting, rows[i].setting);
        EXPECT_EQ((*read)[i].runs, rows[i].runs);
        EXPECT_EQ((*read)[i].state, rows[i].state);
    }
    // A header alone is a valid table with no rows, which differs from a refusal: the optional
    // holds an empty vector.
    const std::optional<std::vector<reading::race_row>> none = reading::parse_race_table(reading::race_table_header(), why);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty()) << "a race before its first round";
}

struct TableCase {
    const char* why;
    std::string text;
    const char* says;  // in the reason
};

const std::string kHeader = "round\tsetting\truns\tstate\n";

// These strings are built from kHeader and the rows when the program starts, in order of
// definition, so this array must stay below them. The case cut short lacks only its final line
// end.
const TableCase kBadTables[] = {
    {"no header", kRow1, "line 1"},
    {"a header of another file", "name\tvalue\n", "line 1"},
    {"empty", "", "line 1"},
    {"a last line cut short", kHeader + kRow1.substr(0, kRow1.size() - 1), "last line"},
    {"three fields", kHeader + "1\tK:10\t100\n", "line 2"},
    {"five fields", kHeader + "1\tK:10\t100\tout\tx\n", "line 2"},
    {"round 0", kHeader + "0\tK:10\t100\tout\n", "line 2"},
    {"a round that skips one", kHeader + kRow1 + "3\tK:10\t300\tracing\n", "line 3"},
    {"rounds out of order", kHeader + kRow3 + kRow1, "line 2 is of round 2, not the first"},
    {"a state of another word", kHeader + "1\tK:10\t100\tdropped\n", "line 2"},
    {"runs with a sign", kHeader + "1\tK:10\t+100\tout\n", "line 2"},
    {"runs with a leading zero", kHeader + "1\tK:10\t0100\tout\n", "line 2"},
    {"an empty setting", kHeader + "1\t\t100\tout\n", "line 2"},
    {"a control character in the setting", kHeader + "1\tK:10\x1b[2J\t100\tout\n", "line 2"},
    {"a byte outside ASCII in the setting", kHeader + "1\tK:10\xc3\xa9\t100\tout\n", "line 2"},
    {"a carriage return", kHeader + "1\tK:10\t100\tout\r\n", "line 2"},
};

TEST(RaceTable, RefusesWhatItDoesNotWrite) {
    for (const TableCase& c : kBadTables) {
        std::string why;
        EXPECT_FALSE(reading::parse_race_table(c.text, why)) << c.why;
        // The reason is checked too, so a table refused for some other fault, on another line,
        // does not pass.
        EXPECT_NE(why.find(c.says), std::string::npos) << c.why << ": " << why;
    }
}

// The ratio is held as text beside four numbers: 1.050 must come back as 1.050, not as 1.05.
// Without a ratio the optional stays empty through the round trip.
TEST(RaceRules, ReadsWhatItWritesWithOrWithoutARatio) {
    for (const std::optional<std::string>& within : {std::optional<std::string>(), std::optional<std::string>("1.050")}) {
        const reading::race_rules r{2000, 1200, 100, 25, within};
        const std::string text = reading::race_rules_text(r);
        std::string why;
        const std::optional<reading::race_rules> back = reading::parse_race_rules(text, why);
        ASSERT_TRUE(back) << why;
        EXPECT_EQ(back->max_runs, 2000u);
        EXPECT_EQ(back->round_runs, 1200u);
        EXPECT_EQ(back->least_runs, 100u);
        EXPECT_EQ(back->job_runs, 25u);
        EXPECT_EQ(back->within, within) << "the ratio kept as typed";
    }
    EXPECT_EQ(reading::race_rules_text({2000, 1200, 100, 25, "1.05"}),
              "name\tvalue\nmax-runs\t2000\nround-runs\t1200\nleast-runs\t100\njob-runs\t25\nwithin\t1.05\n");
}

// The head and the good lines hold the four numbers in the order the writer uses, so each case is
// one change away from rules that parse. The lines have a fixed order, and a ratio may follow them
// once.
TEST(RaceRules, RefusesRulesItCannotRaceBy) {
    const std::string head = "name\tvalue\n";
    const std::string good = "max-runs\t2000\nround-runs\t1200\nleast-runs\t100\njob-runs\t25\n";
    const std::pair<const char*, std::string> cases[] = {
        {"no header", good},
        {"a line missing", head + "max-runs\t2000\nround-runs\t1200\nleast-runs\t100\n"},
        {"lines out of order", head + "round-runs\t1200\nmax-runs\t2000\nleast-runs\t100\njob-runs\t25\n"},
        {"no runs", head + "max-runs\t0\nround-runs\t1200\nleast-runs\t100\njob-runs\t25\n"},
        {"a word for a number", head + "max-runs\tmany\nround-runs\t1200\nleast-runs\t100\njob-runs\t25\n"},
        {"a ratio not above 1", head + good + "within\t1\n"},
        {"a ratio below 1", head + good + "within\t0.9\n"},
        {"a line more", head + good + "within\t1.05\nwithin\t1.1\n"},
        {"another name", head + good + "beyond\t1.05\n"},
        {"the last line cut short", head + good.substr(0, good.size() - 1)},
    };
    for (const auto& [why_case, text] : cases) {
        std::string why;
        EXPECT_FALSE(reading::parse_race_rules(text, why)) << why_case;
        EXPECT_FALSE(why.empty()) << why_case;
    }
}

// Only digits with at most one decimal point are taken, and the value must be above 1, so 1.0 is
// refused. Signs, exponents, spaces, hexadecimal and the words inf and nan are refused, though
// common library conversions take many of them.
TEST(ParseWithin, TakesDecimalRatiosAboveOne) {
    EXPECT_EQ(reading::parse_within("1.05"), 1.05);
    EXPECT_EQ(reading::parse_within("2"), 2.0);
    EXPECT_EQ(reading::parse_within("1.0000001"), 1.0000001);
    EXPECT_EQ(reading::parse_within("10."), 10.0);
    for (const char* no : {"1", "1.0", "0.95", "", ".", "-1.5", "+1.5", "1e1", "1,05", " 1.05", "1.05 ", "inf", "nan",
                           "0x2", "1.0.5"})
        EXPECT_FALSE(reading::parse_within(no)) << no;
}

// Only a regular file reached without a symbolic link is read.
TEST(ReadRaceFile, TakesOnlyARegularFileOfItsOwnName) {
    const scratch_directory dir;
    std::string why;
    // A missing file and a refused one both give no value; only the reason tells them apart, so it
    // must stay empty here.
    EXPECT_FALSE(reading::read_race_file(dir.path().string(), reading::kRaceTableName, why));
    EXPECT_TRUE(why.empty()) << "missing is no trouble: " << why;
    { std::ofstream(dir.path() / "elsewhere.tsv") << "round\tsetting\truns\tstate\n"; }
    // The target holds a valid header, so the refusal can only come from the link.
    std::filesystem::create_symlink("elsewhere.tsv", dir.path() / reading::kRaceTableName);
    EXPECT_FALSE(reading::read_race_file(dir.path().string(), reading::kRaceTableName, why));
    EXPECT_NE(why.find("symbolic link"), std::string::npos) << why;
    // This removes the link and not its target. The name must be free, since mkfifo fails on one
    // that exists.
    std::filesystem::remove(dir.path() / reading::kRaceTableName);
    ASSERT_EQ(::mkfifo((dir.path() / reading::kRaceTableName).c_str(), 0600), 0);
    // Cleared so that the reason of the call before cannot satisfy the check below.
    why.clear();
    // Opening a FIFO to read normally waits for a writer, and none comes here, so a reader that
    // did so would hang the test.
    EXPECT_FALSE(reading::read_race_file(dir.path().string(), reading::kRaceTableName, why)) << "never blocks on a FIFO";
    EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
    std::filesystem::remove(dir.path() / reading::kRaceTableName);
    { std::ofstream(dir.path() / reading::kRaceTableName) << "round\tsetting\truns\tstate\n"; }
    why.clear();
    EXPECT_EQ(reading::read_race_file(dir.path().string(), reading::kRaceTableName, why),
              "round\tsetting\truns\tstate\n");
    // The file has 25 bytes, above the limit of 10 passed here.
    EXPECT_FALSE(reading::read_race_file(dir.path().string(), reading::kRaceTableName, why, 10)) << "too large";
}

}  // namespace
