// The program started with arguments: no prompts, and nothing run with values it cannot use.
#include <gtest/gtest.h>

#include <ostream>

#include "e2e/gademo_run.hpp"
#include "e2e/run_output.hpp"

namespace {

// Table cases show as their reason in test reports.
template <class Case>
    requires requires(const Case& c) { c.why; }
// googletest finds this overload by argument-dependent lookup, because the case structs sit in the
// same unnamed namespace. The constraint limits it to types with a `why` member, so other printed
// values keep their normal output.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.why;
}

// One length byte, 78 characters of text padded with blanks, and CR LF: 1 + 78 + 2 = 81.
constexpr std::size_t kRecordSize = 81;

TEST(Arguments, SevenArgumentsRunThatManyExperimentsWithoutPrompts) {
    SKIP_IF_BINARY_TRACES();
    gademo_run run;
    run_gademo(run, words("100 3.14 100 0.9 0.5 0.95 3"));
    EXPECT_EQ(run.result.exit_code(), 0);
    EXPECT_EQ(run.result.err, "");
    EXPECT_EQ(run.result.out.find("Enter"), std::string::npos);
    const std::vector<experiment_output> experiments = experiments_of(run.result.out);
    // Fatal on purpose: the record loop below indexes experiments[0] to experiments[2].
    ASSERT_EQ(experiments.size(), 3u);
    for (const experiment_output& e : experiments) {
        EXPECT_EQ(e.limit_line, "Maximum # of generations =  256.000");
        // rfind with position 0 matches at the start only, so this is a prefix test. The figure
        // after "FOM:" is left open.
        EXPECT_EQ(e.parameter_text.rfind("K:100 G:  3.14000000 E:100 M:0.900 CI:0.500 T:0.950 FOM:", 0), 0u);
    }
    // A fresh directory gets the file under its upper-case name, two records per experiment.
    EXPECT_EQ(run.directory.entries(), std::vector<std::string>{"GARESULT.DAT"});
    const std::string file = run.results_file();
    // Three experiments with two records each give 6 * 81 = 486 bytes. The check must stop the
    // test here, since the loop cuts records at fixed offsets.
    ASSERT_EQ(file.size(), 6 * kRecordSize);
    for (std::size_t r = 0; r < 6; ++r) {
        // Even records hold the parameters and odd ones the outcome: r = 3 is the outcome text of
        // experiments[1].
        const experiment_output& e = experiments[r / 2];
        const std::string& text = r % 2 == 0 ? e.parameter_text : e.outcome_text;
        const std::string record = file.substr(r * kRecordSize, kRecordSize);
        // The length byte counts the text without its padding. The cast keeps the comparison
        // unsigned where plain char is signed.
        EXPECT_EQ(static_cast<unsigned char>(record[0]), text.size()) << "record " << r;
        EXPECT_EQ(record.substr(1, text.size()), text) << "record " << r;
        // A text of 70 characters fills offsets 1 to 70 and leaves 8 blanks at 71 to 78, just
        // before the CR LF at 79.
        EXPECT_EQ(record.substr(1 + text.size(), 78 - text.size()), std::string(78 - text.size(), ' '));
        EXPECT_EQ(record.substr(79), "\r\n");
    }
}

// A single argument is enough to suppress the prompts, yet too few to run anything. The run still
// counts as a success and creates no results file.
TEST(Arguments, OneArgumentRunsNothingAndEndsAtOnce) {
    gademo_run run;
    run_gademo(run, {"100"});
    EXPECT_EQ(run.result.exit_code(), 0);
    EXPECT_EQ(run.result.out, "");
    EXPECT_EQ(run.result.err, "");
    EXPECT_TRUE(run.directory.entries().empty());
}

// Arguments that are empty or blank must not suppress the prompts. No input is passed, so the
// first prompt meets the end of input and the run ends with runtime error 106.
TEST(Arguments, EmptyArgumentsCountAsNoneSoThePromptsRun) {
    gademo_run run;
    run_gademo(run, {"", " \t"});
    EXPECT_EQ(run.result.exit_code(), 106);  // input ends at the first prompt
    const std::string prompted = "\r\nEnter carrying capacity (1 <= k <= 1000) : ";
    ASSERT_EQ(run.result.out.substr(0, prompted.size()), prompted);
    EXPECT_TRUE(is_runtime_error_report(run.result.out.substr(prompted.size()), 106)) << run.result.out;
}

TEST(Arguments, ArgumentWithSpacesIsSeveralArguments) {
    gademo_run split, separate;
    // Three arguments carry seven values, separated by blanks inside the arguments and by a tab in
    // the second one.
    run_gademo(split, {"1000 3.14", "1\t0.9", "0.5 0.95 1"});
    run_gademo(separate, words("1000 3.14 1 0.9 0.5 0.95 1"));
    EXPECT_EQ(split.result.exit_code(), 0);
    // Without this, two runs that both printed nothing would pass as equal. The comparison also
    // relies on both runs using the default frozen time.
    EXPECT_NE(split.result.out, "");
    EXPECT_EQ(split.result.out, separate.result.out);
}

struct GoalCase {
    const char* why;
    const char* arguments;
};
// The value -2e38 would still fit an IEEE single, so the accepted range is narrower than that. In
// the third row K is 0, which alone gives status 2 in kBadParameters; status 205 shows that the
// range of the reals is judged first.
const GoalCase kGoalsBeyondRange[] = {
    {"goal above the largest real", "100 1e39 100 0.9 0.5 0.95 3"},
    {"goal below the most negative real", "100 -2e38 100 0.9 0.5 0.95 3"},
    {"wins over a carrying capacity that cannot run", "0 1e39 100 0.9 0.5 0.95 3"},
    {"a threshold beyond the range counts as well", "100 3.14 100 0.9 0.5 1e39 3"},
};
class ArgumentBeyondRealRange : public testing::TestWithParam<GoalCase> {};
TEST_P(ArgumentBeyondRealRange, StopsWithRuntimeError205BeforeAnyExperiment) {
    gademo_run run;
    run_gademo(run, words(GetParam().arguments));
    EXPECT_EQ(run.result.exit_code(), 205);
    EXPECT_TRUE(is_runtime_error_report(run.result.out, 205)) << run.result.out;
    EXPECT_EQ(run.result.err, "");
    // An empty directory shows that the run stopped before the results file was created.
    EXPECT_TRUE(run.directory.entries().empty());
}
INSTANTIATE_TEST_SUITE_P(Arguments, ArgumentBeyondRealRange, testing::ValuesIn(kGoalsBeyondRange));

struct BadParameterCase {
    const char* why;
    std::vector<std::string> arguments;
    const char* message;  // the one line on standard error
};
// The order of checks shows in two rows: 65537 is 65536 + 1 and must not pass as 1, and 70000 is
// refused although the last argument asks for 0 experiments. The row with 100000 digits expects a
// shortened quotation followed by the full length, which keeps the message to one short line.
const BadParameterCase kBadParameters[] = {
    {"no population", words("0 3.14 100 0.9 0.5 0.95 1"), "carrying capacity K \"0\" is out of range (1..1000)"},
    {"more members than the arrays hold", words("1001 3.14 100 0.9 0.5 0.95 1"),
     "carrying capacity K \"1001\" is out of range (1..1000)"},
    {"16-bit wrap would make it 1", words("65537 3.14 100 0.9 0.5 0.95 1"),
     "carrying capacity K \"65537\" is out of range (1..1000)"},
    {"not a number", words("12abc 3.14 100 0.9 0.5 0.95 1"),
     "carrying capacity K \"12abc\" is not a whole number (1..1000)"},
    {"a capacity written as a real", words("100.0 3 10 0.9 0.5 0.95 1"),
     "carrying capacity K \"100.0\" is not a whole number (1..1000)"},
    {"error level 0 is a divisor", words("100 3.14 0 0.9 0.5 0.95 1"),
     "error level E \"0\" is out of range (-32768..32767, not 0)"},
    {"an error level written as a real", words("100 3 10.5 0.9 0.5 0.95 1"),
     "error level E \"10.5\" is not a whole number (-32768..32767, not 0)"},
    {"error level beyond 16 bits", words("100 3.14 40000 0.9 0.5 0.95 1"),
     "error level E \"40000\" is out of range (-32768..32767, not 0)"},
    {"experiments beyond 16 bits", words("100 3.14 100 0.9 0.5 0.95 40000"),
     "number of experiments I \"40000\" is out of range (-32768..32767; 1..100 when prompted)"},
    {"experiments written as a real", words("100 3 10 0.9 0.5 0.95 1.0"),
     "number of experiments I \"1.0\" is not a whole number (-32768..32767; 1..100 when prompted)"},
    {"beyond 16 bits even when nothing runs", words("70000 3.14 100 0.9 0.5 0.95 0"),
     "carrying capacity K \"70000\" is out of range (1..1000)"},
    {"a capacity of 100000 digits is quoted cut", {std::string(100000, '1'), "3", "10", "0.9", "0.5", "0.95", "1"},
     "carrying capacity K \"111111111111111111111111...\" (100000 characters) is out of range (1..1000)"},
};
class BadParameter : public testing::TestWithParam<BadParameterCase> {};
TEST_P(BadParameter, StopsWithStatus2AndOneLineQuotingIt) {
    gademo_run run;
    run_gademo(run, GetParam().arguments);
    EXPECT_EQ(run.result.exit_code(), 2);
    EXPECT_EQ(run.result.out, "");
    // The table holds the message without the program name and the line end. Comparing the whole
    // stream also proves that nothing else was written to it.
    EXPECT_EQ(run.result.err, std::string("gademo: ") + GetParam().message + "\n");
    EXPECT_TRUE(run.directory.entries().empty());
}
INSTANTIATE_TEST_SUITE_P(Arguments, BadParameter, testing::ValuesIn(kBadParameters));

// A count of -3 fits 16 bits and means no experiments, so K = 0 and E = 0 are let through here.
// With at least one experiment the same two values end with status 2, as kBadParameters shows.
TEST(Arguments, UnusableValuesAreFineWhenNothingRuns) {
    gademo_run run;
    run_gademo(run, words("0 3.14 0 0.9 0.5 0.95 -3"));
    EXPECT_EQ(run.result.exit_code(), 0);
    EXPECT_EQ(run.result.out, "");
    EXPECT_EQ(run.result.err, "");
    EXPECT_TRUE(run.directory.entries().empty());
}

}  // namespace
