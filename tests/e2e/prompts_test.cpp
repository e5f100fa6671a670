// The program started without arguments: the seven prompts, their validation loops and
// the reading of typed answers.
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

// The order is the order of asking, and AnswerCase::prompt indexes this array. The texts carry no
// line end: typed input comes through a pipe and is not echoed, so successive prompts appear
// directly after one another.
const std::string kPrompts[7] = {
    "Enter carrying capacity (1 <= k <= 1000) : ",
    "Enter goal value (real number) : ",
    "Enter error level (larger = less error) : ",
    "Enter mutation threshold : ",
    "Enter crossover/inversion ratio : ",
    "Enter transcription threshold : ",
    "Enter number of experiments : ",
};
// Answers that pass every prompt and make a one-generation experiment.
const std::string kGoodAnswers[7] = {"1000", "3.14", "1", "0.9", "0.5", "0.95", "1"};

// good_answers_before(2) is "1000\n3.14\n", which leaves the program waiting at prompt 2; with 7
// all prompts are answered.
std::string good_answers_before(int prompt, const char* line_end = "\n") {
    std::string typed;
    for (int p = 0; p < prompt; ++p) typed += kGoodAnswers[p] + line_end;
    return typed;
}

// The output up to and including the prompt that is being answered: an empty line, then
// each earlier prompt once.
std::string prompts_through(int prompt) {
    std::string out = "\r\n";
    // Covers prompts 0 to prompt - 1. Callers append the text of the waiting prompt themselves, as
    // often as it is expected.
    for (int p = 0; p < prompt; ++p) out += kPrompts[p];
    return out;
}

struct AnswerCase {
    const char* why;
    int prompt;           // 0..6, in the order asked
    std::string typed;    // everything typed from that prompt on; input ends after it
    int times_asked;      // how often that prompt appears
    bool accepted;        // whether the next prompt follows
    // Accepted answers end in 106 as well, because the input then runs out at the following
    // prompt.
    int error = 106;      // the runtime error that ends the run
};
// A refused value repeats the prompt, but an unreadable one ends the run at once, even with a good
// answer on the next line. $3E8 is 3 * 256 + 14 * 16 + 8 = 1000. Thirty-one zeros and a "1" fill
// the 32 examined characters and give 1, whatever follows; with 32 zeros the "5" is cut off and
// the value is 0, so the prompt returns.
const AnswerCase kAnswers[] = {
    {"out of range twice, then the upper end", 0, "0\n1001\n1000\n", 3, true},
    {"hexadecimal", 0, "$3E8\n", 1, true},
    {"empty and blank lines are skipped without a new prompt", 0, "\n\n \t \n1000\n", 1, true},
    {"typed with CR LF", 0, "1000\r\n", 1, true},
    {"leading blanks before the answer", 0, "   7\n", 1, true},
    {"16 bits never wrap (65537 is not 1)", 0, "65537\n", 2, false},
    {"16 bits never wrap (-65535 is not 1)", 0, "-65535\n", 2, false},
    {"a real at an integer prompt", 0, "3.5\n1000\n", 1, false},
    {"not a number", 0, "12abc\n1000\n", 1, false},
    {"input ends before an answer", 0, "", 1, false},
    {"input ends after blank lines", 0, "\n  \n", 1, false},
    {"only the first 32 characters are examined", 0, std::string(31, '0') + "1" + std::string(68, 'x') + "\n", 1, true},
    {"the 33rd character is not part of the number", 0, std::string(32, '0') + "5" + std::string(67, '0') + "\n", 2,
     false},
    {"64 characters of a real are examined", 1, "3." + std::string(62, '1') + std::string(36, 'x') + "\n", 1, true},
    {"goal beyond the real range", 1, "1e39\n", 1, false, 205},
    {"the upper end of the error level", 2, "32501\n", 1, true},
    {"just above the error level's range", 2, "32502\n", 2, false},
    {"error level 0", 2, "0\n", 2, false},
    {"the rest of the line is discarded", 2, "1 0\n", 1, true},
    {"threshold 1.0", 3, "1.0\n", 1, true},
    {"threshold 0.0", 3, "0.0\n", 2, false},
    {"threshold above 1", 3, "1.0001\n", 2, false},
    {"threshold stored as 0", 3, "1e-40\n", 2, false},
    {"negative threshold", 3, "-0.5\n", 2, false},
    {"threshold beyond the real range", 3, "1e39\n", 1, false, 205},
    {"ratio 0.0, then a good one", 4, "0.0\n1\n", 2, true},
    {"threshold above 1, then a good one", 5, "1.0001\n0.95\n", 2, true},
    {"101 experiments", 6, "101\n", 2, false},
    {"no experiment", 6, "0\n", 2, false},
};
class PromptAnswer : public testing::TestWithParam<AnswerCase> {};
TEST_P(PromptAnswer, RepeatsAcceptsOrStops) {
    const AnswerCase& c = GetParam();
    // Protects the index c.prompt + 1 below, which must stay within the seven prompts.
    ASSERT_LT(c.prompt + (c.accepted ? 1 : 0), 7) << "an accepted last answer starts the experiments";
    gademo_run run;
    run_gademo(run, {}, good_answers_before(c.prompt) + c.typed);
    std::string expected = prompts_through(c.prompt);
    for (int n = 0; n < c.times_asked; ++n) expected += kPrompts[c.prompt];
    if (c.accepted) expected += kPrompts[c.prompt + 1];
    const std::string& out = run.result.out;
    // Fatal, because the substr calls below throw when the output is shorter than the expected
    // text.
    ASSERT_EQ(out.substr(0, expected.size()), expected);
    // The whole remainder must be the error report, so one prompt too many fails here.
    EXPECT_TRUE(is_runtime_error_report(out.substr(expected.size()), c.error)) << out.substr(expected.size());
    EXPECT_EQ(run.result.exit_code(), c.error);
    EXPECT_EQ(run.result.err, "");
    EXPECT_TRUE(run.directory.entries().empty());
}
INSTANTIATE_TEST_SUITE_P(Prompts, PromptAnswer, testing::ValuesIn(kAnswers));

// Once the prompts are cut off, nothing in the output or the results file may show how the values
// were entered. Both runs use the default frozen time and therefore the same seed.
TEST(Prompts, PromptedRunEqualsTheRunWithTheSameArguments) {
    SKIP_IF_BINARY_TRACES();
    gademo_run prompted, with_arguments;
    run_gademo(prompted, {}, good_answers_before(7));
    run_gademo(with_arguments, {"1000", "3.14", "1", "0.9", "0.5", "0.95", "1"});
    const std::string all_prompts = prompts_through(7);
    ASSERT_EQ(prompted.result.out.substr(0, all_prompts.size()), all_prompts);
    EXPECT_EQ(prompted.result.out.substr(all_prompts.size()), with_arguments.result.out);
    EXPECT_EQ(prompted.result.exit_code(), 0);
    EXPECT_EQ(prompted.results_file(), with_arguments.results_file());
    // One experiment writes two records of 81 bytes.
    EXPECT_EQ(prompted.results_file().size(), 162u);
}

// Both runs come from the same binary, so traces would appear in both and no skip is needed.
TEST(Prompts, AnswersTypedWithCrLfGiveTheSameRun) {
    gademo_run lf, crlf;
    run_gademo(lf, {}, good_answers_before(7));
    run_gademo(crlf, {}, good_answers_before(7, "\r\n"));
    EXPECT_EQ(crlf.result.exit_code(), 0);
    // Shows that an experiment really started; otherwise two runs that failed alike would compare
    // equal.
    EXPECT_NE(crlf.result.out.find("Maximum # of generations"), std::string::npos);
    EXPECT_EQ(crlf.result.out, lf.result.out);
}

// 100 is the largest count the prompt takes; kAnswers shows that 101 is refused.
TEST(Prompts, HundredExperimentsAreAccepted) {
    SKIP_IF_BINARY_TRACES();
    gademo_run run;
    run_gademo(run, {}, good_answers_before(6) + "100\n");
    EXPECT_EQ(run.result.exit_code(), 0);
    const std::string all_prompts = prompts_through(7);
    ASSERT_EQ(run.result.out.substr(0, all_prompts.size()), all_prompts);
    // The prompts are removed first, so that only the experiments' own output is parsed.
    EXPECT_EQ(experiments_of(run.result.out.substr(all_prompts.size())).size(), 100u);
    EXPECT_EQ(run.results_file().size(), 100u * 162u);
}

struct BreakCase {
    const char* why;
    int prompt;  // the prompt that waits when the break comes
};
const BreakCase kBreaks[] = {
    {"at the first prompt", 0},
    {"after two answers", 2},
    {"at the last prompt", 6},
};
class BreakAtPrompt : public testing::TestWithParam<BreakCase> {};
// Builds the child's options directly because run_gademo has no parameter for a break. The clock
// is left running, which doesn't matter as no experiment starts.
TEST_P(BreakAtPrompt, PrintsCaretCAndEndsWith255) {
    const int prompt = GetParam().prompt;
    const std::string shown = prompts_through(prompt) + kPrompts[prompt];
    scratch_directory directory;
    child_options options = program_in(directory.path(), {});
    options.stdin_text = good_answers_before(prompt);
    // The break waits for the complete text of the prompt. Sent earlier, it could hit the program
    // before the earlier answers were read.
    options.break_after = shown;
    const child_result result = run_child(options);
    // Signal 0 together with status 255 means that the program handled the break and exited by
    // itself, instead of being ended by SIGINT.
    EXPECT_EQ(result.signal(), 0);
    EXPECT_EQ(result.exit_code(), 255);
    EXPECT_EQ(result.out, shown + "^C\r\n");
    EXPECT_EQ(result.err, "");
}
INSTANTIATE_TEST_SUITE_P(Prompts, BreakAtPrompt, testing::ValuesIn(kBreaks));

}  // namespace
