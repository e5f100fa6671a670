// The results file: record layout, record texts, where the next records go and which
// file receives them.
#include "driver/results_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <regex>

#include "support/capture_stdout.hpp"
#include "support/current_directory.hpp"
#include "driver/experiment.hpp"
#include "support/scratch_directory.hpp"

namespace {

// Table cases show as their reason in test reports.
template <class Case>
    requires requires(const Case& c) { c.why; }
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.why;
}

// A record is 81 bytes: the length byte, then 80 text positions whose last two hold CR LF.
// Building the string from iterators keeps zero bytes, such as the length byte of an empty text.
std::string bytes_of(const OUT_REC_& record) { return std::string(record.begin(), record.end()); }

// Character n of a text sits at offset n, and CR LF are laid over offsets 79 and 80 whatever the
// text has there. So a text of 79 loses its last character to CR while the length byte still says
// 79, which is why the echo is listed apart from the text.
struct RecordCase {
    const char* why;
    std::string text;
    int length;         // the length byte
    std::string echo;   // what record_text gives, and the console shows
};
const RecordCase kRecords[] = {
    {"empty text", "", 0, ""},
    {"short text", "abc", 3, "abc"},
    {"78 characters leave the line end alone", std::string(78, 'x'), 78, std::string(78, 'x')},
    {"79 characters: CR falls on the last", std::string(79, 'x'), 79, std::string(78, 'x') + "\r"},
    {"80 characters: CR LF fall on the last two", std::string(80, 'x'), 80, std::string(78, 'x') + "\r\n"},
    {"longer texts are cut at 80", std::string(100, 'x'), 80, std::string(78, 'x') + "\r\n"},
};
class MakeRecord : public testing::TestWithParam<RecordCase> {};
TEST_P(MakeRecord, HoldsLengthTextSpacesAndCrLf) {
    const RecordCase& c = GetParam();
    const OUT_REC_ record = make_record(c.text);
    const std::string bytes = bytes_of(record);
    EXPECT_EQ(static_cast<int>(record[0]), c.length);
    EXPECT_EQ(record_text(record), c.echo);
    // From 79 on there is no filler to look at, and 78 minus the text size would wrap around as an
    // unsigned number. Below that, "abc" leaves 78 - 3 = 75 spaces at offsets 4 to 78, and a text
    // of 78 leaves none.
    if (c.length < 79) {
        const std::size_t spaces = 78 - c.text.size();
        EXPECT_EQ(bytes.substr(1 + c.text.size(), spaces), std::string(spaces, ' '));
    }
    // substr runs to the end of the string, so this also pins the whole record at 81 bytes.
    EXPECT_EQ(bytes.substr(79), "\r\n");
}
INSTANTIATE_TEST_SUITE_P(ResultsFile, MakeRecord, testing::ValuesIn(kRecords));

// The state at the end of an experiment, as the example run leaves it.
std::unique_ptr<EXPERIMENT_STATE> finished(WORKING goal, std::int16_t error_level, int generation, bool success,
                                           WORKING limit = 256.0L) {
    auto s = std::make_unique<EXPERIMENT_STATE>();
    // parameter_text shows one more than K: 99 here appears as "K:100" in the expected texts.
    s->K = 99;
    s->GOAL = goal;
    s->ERROR_LEVEL = error_level;
    s->MUTATION_THRESHOLD = 0.9L;
    s->CROSS2INVERS = 0.5L;
    s->TRANSCRIBE = 0.95L;
    s->GENERATION_NUMBER = generation;
    s->MAX_GENERATIONS = limit;
    s->SUCCESS = success;
    // 256 / 12 gives the 21.333 of the example, and a run that ends at its limit, 256 / 256, gives
    // 1.000.
    s->FOM = static_cast<WORKING>(s->MAX_GENERATIONS) / static_cast<WORKING>(generation);
    return s;
}

TEST(ResultsFile, ExampleTextsOfAReachedGoal) {
    const auto s = finished(3.14159L, 100, 12, true);
    EXPECT_EQ(parameter_text(*s), "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:  21.333");
    EXPECT_EQ(parameter_text(*s).size(), 64u);
    EXPECT_EQ(outcome_text(*s), "Achieved goal in generation     12");
}

// The wording takes 33 characters and the padded figure 17, which makes the 50 checked below.
TEST(ResultsFile, ExampleTextOfAMissedGoal) {
    const auto s = finished(3.14159L, 100, 256, false);
    EXPECT_EQ(outcome_text(*s), "No better than ave. random search              256");
    EXPECT_EQ(outcome_text(*s).size(), 50u);
    EXPECT_EQ(parameter_text(*s), "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:   1.000");
}

// The reached text gives its figure six places, so 12 is padded with four spaces and the seven
// digits of 1234567 make the text one character longer. In the missed text seven digits only use
// up padding, so its length stays at 50.
TEST(ResultsFile, OutcomeFieldsWidenForLargeFigures) {
    EXPECT_EQ(outcome_text(*finished(1.0L, 100, 1234567, true, 8320256.0L)), "Achieved goal in generation 1234567");
    EXPECT_EQ(outcome_text(*finished(1.0L, 100, 8320256, false, 8320256.0L)),
              "No better than ave. random search          8320256");
    EXPECT_EQ(outcome_text(*finished(1.0L, 1, 3, false, 2.56L)), "No better than ave. random search                3");
}

// With three-digit K and error level the text is 8 characters, the goal field, then 44 more. 1e16
// in fixed form takes 17 + 1 + 8 = 26 characters, hence 8 + 26 + 44 = 78; one more digit gives 79.
// An error level of 10000 adds two characters, which brings a 26-character field to 80.
struct LargeGoalCase {
    const char* why;
    WORKING goal;
    std::int16_t error_level;
    const char* pattern;  // the whole parameter text
    int length;
};
const LargeGoalCase kLargeGoals[] = {
    {"below 1e17 the text fits", 1e16L, 100,
     "K:100 G:10000000000000000\\.00000000 E:100 M:0\\.900 CI:0\\.500 T:0\\.950 FOM: 256\\.000", 78},
    {"1e17 reaches offset 79", 1e17L, 100,
     "K:100 G:100000000000000000\\.00000000 E:100 M:0\\.900 CI:0\\.500 T:0\\.950 FOM: 256\\.000", 79},
    {"46-character fixed field, cut at 80", -9.99e35L, 100,
     "K:100 G:-9[0-9]{35}\\.[0-9]{8} E:100 M:0\\.900 CI:0\\.500 T:", 80},
    {"26-character scientific field", 2e37L, 100,
     "K:100 G: [0-9]\\.[0-9]{17}E\\+0037 E:100 M:0\\.900 CI:0\\.500 T:0\\.950 FOM: 256\\.000", 78},
    {"scientific field with a longer error level", -2e37L, 10000,
     "K:100 G:-[0-9]\\.[0-9]{17}E\\+0037 E:10000 M:0\\.900 CI:0\\.500 T:0\\.950 FOM: 256\\.000", 80},
};
class LargeGoal : public testing::TestWithParam<LargeGoalCase> {};
TEST_P(LargeGoal, LengthensTheParameterTextUpTo80) {
    const LargeGoalCase& c = GetParam();
    // Generation 1 makes the figure of merit 256 / 1, the 256.000 that ends the patterns of the
    // texts that are not cut.
    const std::string text = parameter_text(*finished(c.goal, c.error_level, 1, false));
    // regex_match must cover the whole text, so a pattern that stops at "T:" also proves that
    // nothing follows the cut.
    EXPECT_TRUE(std::regex_match(text, std::regex(c.pattern))) << text;
    ASSERT_EQ(static_cast<int>(text.size()), c.length);
    const OUT_REC_ record = make_record(text);
    EXPECT_EQ(static_cast<int>(record[0]), c.length);
    EXPECT_EQ(bytes_of(record).substr(79), "\r\n");
    // Only the first 78 characters survive in the record; CR LF replace the two after them, though
    // the length byte still counts those.
    EXPECT_EQ(record_text(record).substr(0, 78), text.substr(0, 78));
}
INSTANTIATE_TEST_SUITE_P(ResultsFile, LargeGoal, testing::ValuesIn(kLargeGoals));

struct LookupCase {
    const char* why;
    std::vector<std::string> names;  // entries of the directory
    const char* found;               // null when none is the results file
};
// The look-alikes differ by a suffix, a prefix, a missing letter and another character in place of
// the dot. Where several names match, upper case sorts before lower case byte-wise, so
// "GARESULT.DAt" comes before "GaResult.dat"; "garesult.dat" sorts last of its group and wins only
// because it is the exact name. These cases need a file system that tells letter case apart.
const LookupCase kLookups[] = {
    {"empty directory", {}, nullptr},
    {"only look-alikes", {"garesult.dat.bak", "xgaresult.dat", "garesult.da", "garesult_dat"}, nullptr},
    {"the exact name", {"garesult.dat"}, "garesult.dat"},
    {"the created name", {"GARESULT.DAT"}, "GARESULT.DAT"},
    {"any case", {"GaReSuLt.DaT"}, "GaReSuLt.DaT"},
    {"the exact name wins over smaller ones", {"GARESULT.DAT", "Garesult.dat", "garesult.dat"}, "garesult.dat"},
    {"otherwise the byte-wise smallest", {"gArEsUlT.dAt", "GaResult.dat", "GARESULT.DAt"}, "GARESULT.DAt"},
};
class FindResultsFile : public testing::TestWithParam<LookupCase> {};
TEST_P(FindResultsFile, MatchesTheNameIgnoringCase) {
    scratch_directory directory;
    for (const std::string& name : GetParam().names) write_file(directory.path() / name, "x");
    const std::optional<std::string> found = find_results_file(directory.path().c_str());
    // A null expectation is handled apart because a std::string cannot be built from it. The
    // message reads *found only when the check fails, that is, when there is a name to show.
    if (GetParam().found == nullptr)
        EXPECT_FALSE(found.has_value()) << *found;
    else
        EXPECT_EQ(found, std::optional<std::string>(GetParam().found));
}
INSTANTIATE_TEST_SUITE_P(ResultsFile, FindResultsFile, testing::ValuesIn(kLookups));

// Appends the example's records in `directory` and returns the console echo.
std::string append_example_in(const scratch_directory& directory) {
    const auto s = finished(3.14159L, 100, 12, true);
    s->FOM = 0.0L;  // the append computes it
    // append_result_records takes no path, so this guard must stay in scope until the capture
    // below has run.
    const current_directory here(directory.path());
    return capture_stdout([&] { append_result_records(*s); });
}

const std::string kExampleParameters = "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:  21.333";
const std::string kExampleOutcome = "Achieved goal in generation     12";
// Built from the two strings above, which must stay ahead of it: constants in one file are
// initialised in order of declaration. It is two records, 162 bytes.
const std::string kExampleRecords = bytes_of(make_record(kExampleParameters)) + bytes_of(make_record(kExampleOutcome));

// The console gets each text at its own length plus CR LF, while the file gets the padded 81-byte
// records.
TEST(ResultsFile, FirstAppendCreatesTheFileAndEchoesBothTexts) {
    scratch_directory directory;
    EXPECT_EQ(append_example_in(directory), kExampleParameters + "\r\n" + kExampleOutcome + "\r\n");
    EXPECT_EQ(directory.entries(), std::vector<std::string>{"GARESULT.DAT"});
    EXPECT_EQ(read_file(directory.path() / "GARESULT.DAT"), kExampleRecords);
}

// The offset is the size rounded down to a multiple of 81: 161 bytes hold one whole record and 80
// bytes over, so writing starts at 81.
struct ExistingCase {
    const char* why;
    std::size_t size;    // bytes already in the file
    std::size_t offset;  // where the new records must start
};
const ExistingCase kExisting[] = {
    {"empty file", 0, 0},
    {"a partial record only", 80, 0},
    {"one whole record", 81, 81},
    {"one record and 19 stray bytes", 100, 81},
    {"one record and a partial one", 161, 81},
    {"three records", 243, 243},
};
class AppendToExisting : public testing::TestWithParam<ExistingCase> {};
TEST_P(AppendToExisting, WritesAfterTheLastWholeRecordAndKeepsWhatIsBefore) {
    const ExistingCase& c = GetParam();
    scratch_directory directory;
    std::string before;
    // Letters alone never form a parameter record, which needs "K:" and a CR LF, so even the odd
    // counts of one and three records are kept whole.
    for (std::size_t i = 0; i < c.size; ++i) before.push_back(static_cast<char>('A' + i % 26));
    write_file(directory.path() / "GARESULT.DAT", before);
    append_example_in(directory);
    EXPECT_EQ(directory.entries(), std::vector<std::string>{"GARESULT.DAT"});
    // The whole file is compared, so leftover bytes would show: with 100 bytes before, the new
    // file is 81 + 162 = 243 bytes, and the 19 stray ones are overwritten.
    EXPECT_EQ(read_file(directory.path() / "GARESULT.DAT"), before.substr(0, c.offset) + kExampleRecords);
}
INSTANTIATE_TEST_SUITE_P(ResultsFile, AppendToExisting, testing::ValuesIn(kExisting));

// A torn pair, a pair whose outcome record a kill cut short or away, ends the file in a
// whole parameter record after an odd number of whole records: the next pair goes over
// it. An odd count ending otherwise is not the program's own torn pair, and stays.
struct TornCase {
    const char* why;
    std::string before;
    std::size_t offset;
};
const std::string kP = bytes_of(make_record("K:10 G:  3.14159000 E:300 M:0.900 CI:0.500 T:0.950 FOM:  10.000"));
const std::string kO = bytes_of(make_record("Achieved goal in generation    768"));
// The record is taken by value, so kP itself stays intact for the other cases. Offset 0 is the
// length byte and offset 80 the LF.
std::string with_byte(std::string record, std::size_t at, char byte) {
    record[at] = byte;
    return record;
}
// Three whole records ending in kP are 243 bytes, and the start steps back one record to 162. A
// partial record at the end is not counted: 243 + 77 bytes still make three. The step back needs
// an odd count, a length byte of at most 80, a text starting with "K:" and the line end in place;
// the last five cases each lack one of these or have no torn pair.
const TornCase kTorn[] = {
    {"a parameter record alone", kP, 0},
    {"a pair and a parameter record", kP + kO + kP, 162},
    {"a pair, a parameter record and part of its outcome", kP + kO + kP + kO.substr(0, 77), 162},
    {"a pair and part of a parameter record", kP + kO + kP.substr(0, 80), 162},
    {"two pairs", kP + kO + kP + kO, 324},
    {"a pair and an outcome record", kP + kO + kO, 243},
    {"a pair and a record of 81 characters starting K:", kP + kO + with_byte(kP, 0, 81), 243},
    {"a pair and a K: record without its line end", kP + kO + with_byte(kP, 80, ' '), 243},
    {"an even count ending in a parameter record", kO + kP, 162},
};
class AppendAfterATornPair : public testing::TestWithParam<TornCase> {};
TEST_P(AppendAfterATornPair, WritesOverTheTornPairOnly) {
    const TornCase& c = GetParam();
    scratch_directory directory;
    write_file(directory.path() / "GARESULT.DAT", c.before);
    append_example_in(directory);
    // The new pair reaches past the old end in the longest torn case too: 162 + 162 = 324 bytes
    // over the former 320.
    EXPECT_EQ(read_file(directory.path() / "GARESULT.DAT"), c.before.substr(0, c.offset) + kExampleRecords);
}
INSTANTIATE_TEST_SUITE_P(ResultsFile, AppendAfterATornPair, testing::ValuesIn(kTorn));

struct AppendLookupCase {
    const char* why;
    std::vector<std::string> names;  // each starts with one record
    const char* receives;
};
const AppendLookupCase kAppendLookups[] = {
    {"a file in another case is used, not a new one", {"GaReSuLt.DaT"}, "GaReSuLt.DaT"},
    {"the lower-case name is preferred", {"GARESULT.DAT", "Garesult.dat", "garesult.dat"}, "garesult.dat"},
    {"otherwise the byte-wise smallest", {"gArEsUlT.dAt", "GaResult.dat", "GARESULT.DAt"}, "GARESULT.DAt"},
};
class AppendFindsTheFile : public testing::TestWithParam<AppendLookupCase> {};
TEST_P(AppendFindsTheFile, AppendsToTheMatchingNameOnly) {
    const AppendLookupCase& c = GetParam();
    scratch_directory directory;
    // One record is an odd count, but its text does not start with "K:", so it is kept and the new
    // pair follows at offset 81.
    const std::string first = bytes_of(make_record("an earlier run"));
    for (const std::string& name : c.names) write_file(directory.path() / name, first);
    append_example_in(directory);
    std::vector<std::string> names = c.names;
    std::sort(names.begin(), names.end());
    // The listing is sorted, so the names are sorted too before comparing. Equality shows that no
    // GARESULT.DAT was created beside the files already there.
    EXPECT_EQ(directory.entries(), names);
    for (const std::string& name : c.names)
        EXPECT_EQ(read_file(directory.path() / name), name == c.receives ? first + kExampleRecords : first) << name;
}
INSTANTIATE_TEST_SUITE_P(ResultsFile, AppendFindsTheFile, testing::ValuesIn(kAppendLookups));

// The first append leaves two whole records, an even count, so the second starts at 162 and
// nothing is taken for a torn pair.
TEST(ResultsFile, SecondAppendFollowsTheFirst) {
    scratch_directory directory;
    append_example_in(directory);
    append_example_in(directory);
    EXPECT_EQ(read_file(directory.path() / "GARESULT.DAT"), kExampleRecords + kExampleRecords);
}

}  // namespace
