// The program started with arguments: no prompts, and nothing run with values it cannot use.
#include <gtest/gtest.h>

#include <ostream>

#include "e2e/gademo_run.hpp"
#include "e2e/run_output.hpp"

namespace {

// Table cases show as their reason in test reports.
template <class Case>
    requires requires(const Case& c) { c.why; }
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.why;
}

constexpr std::size_t kRecordSize = 81;

TEST(Arguments, SevenArgumentsRunThatManyExperimentsWithoutPrompts) {
    SKIP_IF_BINARY_TRACES();
    gademo_run run;
    run_gademo(run, words("100 3.14 100 0.9 0.5 0.95 3"));
    EXPECT_EQ(run.result.exit_code(), 0);
    EXPECT_EQ(run.result.err, "");
    EXPECT_EQ(run.result.out.find("Enter"), std::string::npos);
    const std::vector<experiment_output> experiments = experiments_of(run.result.out);
    ASSERT_EQ(experiments.size(), 3u);
    for (const experiment_output& e : experiments) {
        EXPECT_EQ(e.limit_line, "Maximum # of generations =  256.000");
        EXPECT_EQ(e.parameter_text.rfind("K:100 G:  3.14000000 E:100 M:0.900 CI:0.500 T:0.950 FOM:", 0), 0u);
    }
    // A fresh directory gets the file under its upper-case name, two records per experiment.
    EXPECT_EQ(run.directory.entries(), std::vector<std::string>{"GARESULT.DAT"});
    const std::string file = run.results_file();
    ASSERT_EQ(file.size(), 6 * kRecordSize);
    for (std::size_t r = 0; r < 6; ++r) {
        const experiment_output& e = experiments[r / 2];
        const std::string& text = r % 2 == 0 ? e.parameter_text : e.outcome_text;
        const std::string record = file.substr(r * kRecordSize, kRecordSize);
        EXPECT_EQ(static_cast<unsigned char>(record[0]), text.size()) << "record " << r;
        EXPECT_EQ(record.substr(1, text.size()), text) << "record " << r;
        EXPECT_EQ(record.substr(1 + text.size(), 78 - text.size()), std::string(78 - text.size(), ' '));
        EXPECT_EQ(record.substr(79), "\r\n");
    }
}

TEST(Arguments, OneArgumentRunsNothingAndEndsAtOnce) {
    gademo_run run;
    run_gademo(run, {"100"});
    EXPECT_EQ(run.result.exit_code(), 0);
    EXPECT_EQ(run.result.out, "");
    EXPECT_EQ(run.result.err, "");
    EXPECT_TRUE(run.directory.entries().empty());
}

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
    run_gademo(split, {"1000 3.14", "1\t0.9", "0.5 0.95 1"});
    run_gademo(separate, words("1000 3.14 1 0.9 0.5 0.95 1"));
    EXPECT_EQ(split.result.exit_code(), 0);
    EXPECT_NE(split.result.out, "");
    EXPECT_EQ(split.result.out, separate.result.out);
}

struct GoalCase {
    const char* why;
    const char* arguments;
};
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
    EXPECT_TRUE(run.directory.entries().empty());
}
INSTANTIATE_TEST_SUITE_P(Arguments, ArgumentBeyondRealRange, testing::ValuesIn(kGoalsBeyondRange));

struct BadParameterCase {
    const char* why;
    const char* arguments;
    const char* named;  // what the message must mention
    const char* value;
};
const BadParameterCase kBadParameters[] = {
    {"no population", "0 3.14 100 0.9 0.5 0.95 1", "carrying capacity", "0"},
    {"more members than the arrays hold", "1001 3.14 100 0.9 0.5 0.95 1", "carrying capacity", "1001"},
    {"16-bit wrap would make it 1", "65537 3.14 100 0.9 0.5 0.95 1", "carrying capacity", "65537"},
    {"not a number counts as 0", "12abc 3.14 100 0.9 0.5 0.95 1", "carrying capacity", "0"},
    {"error level 0 is a divisor", "100 3.14 0 0.9 0.5 0.95 1", "error level", "0"},
    {"error level beyond 16 bits", "100 3.14 40000 0.9 0.5 0.95 1", "error level", "40000"},
    {"experiments beyond 16 bits", "100 3.14 100 0.9 0.5 0.95 40000", "experiments", "40000"},
    {"beyond 16 bits even when nothing runs", "70000 3.14 100 0.9 0.5 0.95 0", "carrying capacity", "70000"},
};
class BadParameter : public testing::TestWithParam<BadParameterCase> {};
TEST_P(BadParameter, StopsWithStatus2AndOneLineNamingIt) {
    gademo_run run;
    run_gademo(run, words(GetParam().arguments));
    EXPECT_EQ(run.result.exit_code(), 2);
    EXPECT_EQ(run.result.out, "");
    const std::string& err = run.result.err;
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_NE(err.find(GetParam().named), std::string::npos) << err;
    EXPECT_NE(err.find(std::string(" ") + GetParam().value + " "), std::string::npos) << err;
    EXPECT_TRUE(run.directory.entries().empty());
}
INSTANTIATE_TEST_SUITE_P(Arguments, BadParameter, testing::ValuesIn(kBadParameters));

TEST(Arguments, UnusableValuesAreFineWhenNothingRuns) {
    gademo_run run;
    run_gademo(run, words("0 3.14 0 0.9 0.5 0.95 -3"));
    EXPECT_EQ(run.result.exit_code(), 0);
    EXPECT_EQ(run.result.out, "");
    EXPECT_EQ(run.result.err, "");
    EXPECT_TRUE(run.directory.entries().empty());
}

}  // namespace
