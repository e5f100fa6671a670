/*
 * Follows the results reader from text to summary: a parameter or outcome text is parsed into
 * fields, raw records are paired into experiments with a list of problems, and experiments are
 * grouped by their settings. The parsed fields stay text, so the expectations compare the digits
 * as written. A record holds at most 80 characters, so a long text loses its end, and the tests
 * follow that loss from the parser to the summary.
 */
#include "garesult/experiments.hpp"

#include <gtest/gtest.h>

#include "driver/results_file.hpp"

using garesult::experiment;
using garesult::parameter_fields;
using garesult::parse_outcome_text;
using garesult::parse_parameter_text;
using garesult::raw_record;

namespace {

// A text as the reader finds it once the program has written it as a record.
std::string stored(const std::string& text) { return std::string(record_text(make_record(text))); }

// An empty string in expected stands for a field that the cut took away; the text still counts as
// a parameter text.
struct ParameterCase {
    const char* why;
    std::string text;
    parameter_fields expected;
};

// The cases go from whole texts to texts cut by a record. After 79 characters there is room for
// the CR but not the LF, and the figure is given up. With the 70 nines, the 8 characters before
// the goal and its digits leave room for just two more, so the record ends inside the goal: a cut
// number is dropped, not read short.
const ParameterCase kParameterCases[] = {
    {"the program's usual text", "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:  21.333",
     {"100", "3.14159000", "100", "0.900", "0.500", "0.950", "21.333"}},
    {"negative values from the command line", "K:10 G: -2.50000000 E:-20 M:-0.900 CI:0.500 T:0.950 FOM:  -0.500",
     {"10", "-2.50000000", "-20", "-0.900", "0.500", "0.950", "-0.500"}},
    {"a goal in scientific form fills exactly 78 characters",
     "K:100 G: 1.00000000000000000E+0036 E:100 M:0.900 CI:0.500 T:0.950 FOM:   7.314",
     {"100", "1.00000000000000000E+0036", "100", "0.900", "0.500", "0.950", "7.314"}},
    {"a 79-character text loses the figure of merit to the CR",
     stored("K:100 G:123456789012345678.00000000 E:100 M:0.900 CI:0.500 T:0.950 FOM:   7.314"),
     {"100", "123456789012345678.00000000", "100", "0.900", "0.500", "0.950", ""}},
    {"an 80-character text cut by the record loses the figure of merit",
     stored("K:100 G:-1234567890123456789.00000000 E:100 M:0.900 CI:0.500 T:0.950 FOM:   7.314"),
     {"100", "-1234567890123456789.00000000", "100", "0.900", "0.500", "0.950", ""}},
    {"a text cut inside the goal keeps only the capacity",
     stored("K:100 G:" + std::string(70, '9') + ".00000000 E:100 M:0.900 CI:0.500 T:0.950 FOM:   7.314"),
     {"100", "", "", "", "", "", ""}},
    {"a text cut just after its last label keeps a threshold in scientific form",
     stored("K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:1.00000000000000000E+0036 FOM:   7.314"),
     {"100", "3.14159000", "100", "0.900", "0.500", "1.00000000000000000E+0036", ""}},
};

// GoogleTest finds this by argument-dependent lookup and prints the reason instead of the bytes of
// the struct.
void PrintTo(const ParameterCase& c, std::ostream* os) { *os << c.why; }

class ParseParameterText : public testing::TestWithParam<ParameterCase> {};

TEST_P(ParseParameterText, GivesTheWrittenFields) {
    const ParameterCase& c = GetParam();
    const std::optional<parameter_fields> f = parse_parameter_text(c.text);
    ASSERT_TRUE(f.has_value()) << c.why;
    EXPECT_EQ(f->capacity, c.expected.capacity) << c.why;
    EXPECT_EQ(f->goal, c.expected.goal) << c.why;
    EXPECT_EQ(f->error_level, c.expected.error_level) << c.why;
    EXPECT_EQ(f->mutation, c.expected.mutation) << c.why;
    EXPECT_EQ(f->crossover, c.expected.crossover) << c.why;
    EXPECT_EQ(f->transcription, c.expected.transcription) << c.why;
    EXPECT_EQ(f->fom, c.expected.fom) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseParameterText, testing::ValuesIn(kParameterCases));

// An empty figure and a trailing CR are accepted above in texts cut by their record. Here the
// texts are short, so the cut cannot explain them and they are refused.
TEST(ParseParameterTextRejects, TextsThatAreNotParameterTexts) {
    const char* const texts[] = {
        "",
        "Achieved goal in generation     35",
        "K:abc G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:   7.314",
        "K:100 G:  3.14159000 E:100 M:0.900 T:0.950 FOM:   7.314",          // a field missing
        "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:   7.314 x",  // trailing text
        "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:",           // empty figure
        "K:100 G:  3.14159000 E:1.5 M:0.900 CI:0.500 T:0.950 FOM:   7.314",   // real error level
        "K:100 G:  3.14159000 E:100 M:.900 CI:0.500 T:0.950 FOM:   7.314",    // not the program's form
        "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:   7.3\r\n",  // CR LF in a short text
    };
    for (const char* t : texts) EXPECT_FALSE(parse_parameter_text(t).has_value()) << '"' << t << '"';
}

// The opening phrase tells success from miss and must match in letter case; the number after it
// must be whole. It is kept as text, without its padding.
TEST(ParseOutcomeText, ReadsGenerationOrLimit) {
    const auto achieved = parse_outcome_text("Achieved goal in generation     35");
    ASSERT_TRUE(achieved.has_value());
    EXPECT_TRUE(achieved->achieved);
    EXPECT_EQ(achieved->generation_or_limit, "35");

    const auto missed = parse_outcome_text("No better than ave. random search              256");
    ASSERT_TRUE(missed.has_value());
    EXPECT_FALSE(missed->achieved);
    EXPECT_EQ(missed->generation_or_limit, "256");

    const char* const not_outcomes[] = {"Achieved goal in generation", "Achieved goal in generation    3.5",
                                        "No better than ave. random search   abc", "achieved goal in generation 35"};
    for (const char* t : not_outcomes) EXPECT_FALSE(parse_outcome_text(t).has_value()) << t;
}

const std::string kP = "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:   7.314";
const std::string kO = "Achieved goal in generation     35";

// Offsets go up by 81: a length byte and 80 characters. The unreadable text at 324 leads to two
// reports, one for itself and one for the parameters at 243 that it leaves without an outcome.
// Pairing starts afresh at 405.
TEST(PairRecords, ReportsEachOddOrUnparsableRecordOnce) {
    const std::vector<raw_record> records = {
        {0, kP}, {81, kO},      // an experiment
        {162, kO},              // an outcome with no parameter record before it
        {243, kP}, {324, "?\x01\r"},  // a parameter record whose outcome does not parse
        {405, kP}, {486, kO},   // an experiment
        {567, kP},              // the last parameter record, its outcome never written
    };
    std::vector<garesult::problem> problems;
    const std::vector<experiment> experiments = garesult::pair_records(records, problems);
    ASSERT_EQ(experiments.size(), 2u);
    EXPECT_EQ(experiments[0].offset, 0);
    EXPECT_EQ(experiments[1].offset, 405);
    EXPECT_EQ(experiments[1].outcome_text, kO);
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_EQ(problems[0].offset, 162);
    EXPECT_EQ(problems[0].message, "outcome record without its parameter record");
    EXPECT_EQ(problems[1].offset, 243);
    EXPECT_EQ(problems[1].message, "parameter record without its outcome record");
    EXPECT_EQ(problems[2].offset, 324);
    EXPECT_EQ(problems[2].message, "text does not parse: \"?\\x01\\r\"") << "shown fit for a terminal";
    EXPECT_EQ(problems[3].offset, 567);
}

// settings, FOM: and fom must join into a valid parameter text, since the parse result is
// dereferenced without a test; so fom comes with its padding. offset and outcome_text are not set
// here.
experiment make_experiment(const std::string& settings, const std::string& fom, bool achieved,
                           const std::string& generation) {
    experiment e;
    e.parameter_text = settings + " FOM:" + fom;
    e.parameters = *parse_parameter_text(e.parameter_text);
    e.outcome = {achieved, generation};
    return e;
}

// The runs with settings a differ in their figure of merit and still form one group. Their
// successes at 12, 35, 8 and 10 sort to 8, 10, 12, 35: median 11, mean 16.25. The miss at 256
// stays out of both but counts in the mean figure of merit, 87.247 / 5.
TEST(Summarise, GroupsBySettingsWhateverTheFigureOfMerit) {
    const std::string a = "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950";
    const std::string b = "K:10 G: -2.50000000 E:20 M:0.900 CI:0.500 T:0.950";
    const std::vector<experiment> experiments = {
        make_experiment(a, "  21.333", true, "12"), make_experiment(b, "   1.000", false, "512"),
        make_experiment(a, "   7.314", true, "35"), make_experiment(a, "   1.000", false, "256"),
        make_experiment(a, "  32.000", true, "8"),  make_experiment(a, "  25.600", true, "10"),
    };
    const std::vector<garesult::settings_summary> s = garesult::summarise(experiments);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].settings, a) << "groups come in the order they first appear";
    EXPECT_EQ(s[0].experiments, 5);
    EXPECT_EQ(s[0].successes, 4);
    EXPECT_DOUBLE_EQ(*s[0].mean_generation, (12 + 35 + 8 + 10) / 4.0) << "only successes have a generation";
    EXPECT_DOUBLE_EQ(*s[0].median_generation, (10 + 12) / 2.0) << "an even count takes the middle pair";
    EXPECT_DOUBLE_EQ(*s[0].mean_fom, (21.333 + 7.314 + 1.0 + 32.0 + 25.6) / 5.0);

    EXPECT_EQ(s[1].experiments, 1);
    EXPECT_EQ(s[1].successes, 0);
    // With no success there is no generation to average, so the figure is absent and not 0, which
    // would read as a very fast run.
    EXPECT_FALSE(s[1].mean_generation.has_value());
    EXPECT_FALSE(s[1].median_generation.has_value());
    EXPECT_DOUBLE_EQ(*s[1].mean_fom, 1.0);
}

// This 79-character text loses its figure of merit. The settings text must still end before FOM:
// and carry no CR, or the run would not group with others of the same settings. The generation
// comes from the outcome and is unaffected.
TEST(Summarise, LeavesOutFiguresLostToTheCut) {
    experiment cut;
    cut.parameter_text = stored("K:100 G:123456789012345678.00000000 E:100 M:0.900 CI:0.500 T:0.950 FOM:   7.314");
    cut.parameters = *parse_parameter_text(cut.parameter_text);
    cut.outcome = {true, "7"};
    const auto s = garesult::summarise({cut});
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].settings, "K:100 G:123456789012345678.00000000 E:100 M:0.900 CI:0.500 T:0.950");
    EXPECT_FALSE(s[0].mean_fom.has_value());
    EXPECT_DOUBLE_EQ(*s[0].median_generation, 7.0);
}

}  // namespace
