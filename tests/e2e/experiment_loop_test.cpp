// Whole experiments with the clock frozen: the generation limit, the progress lines and
// how a run ends.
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

// Both texts open an outcome record and are compared as prefixes; the generation number follows
// them, right-aligned.
constexpr char kAchieved[] = "Achieved goal in generation ";
constexpr char kMissed[] = "No better than ave. random search ";

bool achieved(const experiment_output& e) { return e.outcome_text.rfind(kAchieved, 0) == 0; }

// The outcome record must agree with the progress lines: the last evaluated generation
// gets no progress line, and a miss runs through the limit.
void expect_consistent_end(const experiment_output& e, int limit_generation) {
    // With 255 progress lines the last evaluated generation is 256.
    const int last = static_cast<int>(e.progress.size()) + 1;
    if (achieved(e)) {
        // The number is right-aligned in six columns: generation 42 gets four blanks in front.
        // Comparing the whole text also rules out anything after the number.
        EXPECT_EQ(e.outcome_text, kAchieved + std::string(6 - std::to_string(last).size(), ' ') + std::to_string(last));
        // The goal may still be met in the limit generation itself, so equality is allowed.
        EXPECT_LE(last, limit_generation);
    } else {
        EXPECT_EQ(e.outcome_text.rfind(kMissed, 0), 0u) << e.outcome_text;
        EXPECT_EQ(last, limit_generation);
    }
}

// The limit is printed as a real, while generations are whole numbers, so each row gives both the
// printed line and the generation where a miss must stop.
struct LimitCase {
    const char* why;
    const char* arguments;
    const char* limit_line;
    int limit_generation;  // the first generation number at or above the limit
};
const LimitCase kLimits[] = {
    {"error level 100, capacity 100", "100 3.14 100 0.9 0.5 0.95 1", "Maximum # of generations =  256.000", 256},
    {"a limit below 1 ends after the first generation", "1000 3.14 1 0.9 0.5 0.95 1",
     "Maximum # of generations =    0.256", 1},
    {"a fractional limit is reached at least", "100 1e-30 1 0.9 0.5 0.95 1", "Maximum # of generations =    2.560", 3},
};
class GenerationLimit : public testing::TestWithParam<LimitCase> {};
TEST_P(GenerationLimit, IsPrintedAndEndsTheLoop) {
    SKIP_IF_BINARY_TRACES();
    gademo_run run;
    run_gademo(run, words(GetParam().arguments));
    EXPECT_EQ(run.result.exit_code(), 0);
    const std::vector<experiment_output> experiments = experiments_of(run.result.out);
    // Must be fatal, because experiments[0] is read right after it.
    ASSERT_EQ(experiments.size(), 1u);
    EXPECT_EQ(experiments[0].limit_line, GetParam().limit_line);
    // Whether the goal is reached depends on the random run, so the row fixes the limit and the
    // helper accepts either ending if it is consistent.
    expect_consistent_end(experiments[0], GetParam().limit_generation);
}
INSTANTIATE_TEST_SUITE_P(Loop, GenerationLimit, testing::ValuesIn(kLimits));

TEST(Loop, NegativeGoalRunsToTheLimitWithNegativePercentages) {
    SKIP_IF_BINARY_TRACES();
    gademo_run run;
    run_gademo(run, words("100 -3.14 100 0.9 0.5 0.95 1"));
    const std::vector<experiment_output> experiments = experiments_of(run.result.out);
    ASSERT_EQ(experiments.size(), 1u);
    const experiment_output& e = experiments[0];
    // K and E are both 100, so the limit is 256; the last generation prints no progress line,
    // which leaves 255.
    EXPECT_EQ(e.progress.size(), 255u);
    // The first character that is not a blank must be the minus sign, so no digit may come before
    // it.
    for (const progress_line& p : e.progress)
        EXPECT_EQ(p.percentage.find_first_not_of(' '), p.percentage.find('-')) << p.percentage;
    EXPECT_EQ(e.outcome_text, std::string(kMissed) + "             256");
    EXPECT_EQ(e.parameter_text, "K:100 G: -3.14000000 E:100 M:0.900 CI:0.500 T:0.950 FOM:   1.000");
}

TEST(Loop, ZeroGoalPrintsInfinitePercentages) {
    SKIP_IF_BINARY_TRACES();
    // K = 2 and E = 4 put the limit at 256 * 4 / 2 = 512, hence 511 progress lines. The time is
    // passed explicitly because another seed could hit the goal earlier and change those counts.
    gademo_run run;
    // At this time no child lands exactly on 0, so the run goes to its limit of 512.
    run_gademo(run, words("2 0 4 0.9 0.5 0.95 1"), "", "01:02:03.04");
    EXPECT_EQ(run.result.exit_code(), 0);
    const std::vector<experiment_output> experiments = experiments_of(run.result.out);
    ASSERT_EQ(experiments.size(), 1u);
    const experiment_output& e = experiments[0];
    EXPECT_EQ(e.progress.size(), 511u);
    for (const progress_line& p : e.progress) EXPECT_EQ(p.percentage, "     Inf");
    EXPECT_EQ(e.outcome_text, std::string(kMissed) + "             512");
}

TEST(Loop, SameFrozenTimeGivesTheSameRun) {
    SKIP_IF_BINARY_TRACES();
    gademo_run first, second, later;
    const std::vector<std::string> arguments = words("100 3.14159 100 0.9 0.5 0.95 2");
    run_gademo(first, arguments);
    run_gademo(second, arguments);
    run_gademo(later, arguments, "", "10:11:12.35");
    // Makes sure the first run really produced two experiments, so the equalities below don't
    // compare empty or broken output.
    ASSERT_EQ(experiments_of(first.result.out).size(), 2u);
    EXPECT_EQ(second.result.out, first.result.out);
    EXPECT_EQ(second.results_file(), first.results_file());
    // A hundredth of a second later is another seed.
    EXPECT_NE(later.result.out, first.result.out);
}

// The clock stands still between the two experiments, so the second starts from the same seed as
// the first and must repeat it: same parameters, same number of generations, same outcome.
TEST(Loop, ExperimentsOfOneRunShareTheFrozenSeed) {
    SKIP_IF_BINARY_TRACES();
    gademo_run run;
    run_gademo(run, words("100 3.14159 100 0.9 0.5 0.95 2"));
    const std::vector<experiment_output> experiments = experiments_of(run.result.out);
    ASSERT_EQ(experiments.size(), 2u);
    EXPECT_EQ(experiments[0].parameter_text, experiments[1].parameter_text);
    EXPECT_EQ(experiments[0].progress.size(), experiments[1].progress.size());
    EXPECT_EQ(experiments[0].outcome_text, experiments[1].outcome_text);
}

}  // namespace
