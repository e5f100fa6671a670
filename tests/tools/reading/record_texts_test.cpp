/*
 * Checks the reading of results records at two levels: the parsers for a single parameter or
 * outcome text, and the scanner that pairs records into experiments. A record keeps 78 characters
 * of text, as CR LF takes the places of characters 79 and 80, so many cases turn on which field
 * the cut falls in. Such texts go through stored(), which uses the program's own record code,
 * while the scanner tests use records laid out by hand. The scanner must report each odd record at
 * its byte offset, however the bytes are split.
 */
#include "reading/record_texts.hpp"

#include <gtest/gtest.h>

#include "numeric/number_text.hpp"
#include "records/lock.hpp"
#include "records/lookup.hpp"
#include "records/record.hpp"
#include "reading/results_file.hpp"
#include "reading/visible.hpp"
#include "tools/reading/hand_made_records.hpp"

using reading::experiment;
using reading::parameter_fields;
using reading::parse_outcome_text;
using reading::parse_parameter_text;

namespace {

// A text as the reader finds it once the program has written it as a record.
std::string stored(const std::string& text) { return std::string(record_text(make_record(text))); }

// The expected fields are texts as written, with the padding in front removed, and not numbers, so
// -0.000 and the number of decimals survive.
struct ParameterCase {
    const char* why;
    std::string text;
    parameter_fields expected;
};

// The cut is worth counting by hand when a case is added. With K:10 and a goal of 1e30 the text up
// to T:0.950 has exactly 78 characters, so T is whole. With K:100 it has 79, the last 0 is lost,
// and T must be given as unknown and not as 0.95.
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
    {"a goal of 1e30 leaves T whole before the cut, which took ' F' of the next label",
     stored("K:10 G:1000000000000000000000000000000.00000000 E:100 M:0.900 CI:0.500 T:0.950 FOM:   7.314"),
     {"10", "1000000000000000000000000000000.00000000", "100", "0.900", "0.500", "0.950", ""}},
    {"one more character and the cut falls inside the decimals of T: unknown",
     stored("K:100 G:1000000000000000000000000000000.00000000 E:100 M:0.900 CI:0.500 T:0.950 FOM:   7.314"),
     {"100", "1000000000000000000000000000000.00000000", "100", "0.900", "0.500", "", ""}},
    {"a negative T of one digit cut after its decimals may be the start of -1E+0036: unknown",
     stored("K:10 G:100000000000000000000000000000.00000000 E:100 M:0.900 CI:0.500 T:-1.000 FOM:   7.314"),
     {"10", "100000000000000000000000000000.00000000", "100", "0.900", "0.500", "", ""}},
    {"the longest fixed goal leaves the crossover ratio cut",
     stored("K:100 G:-123456789012345678901234567890123456.00000000 E:12345 M:0.900 CI:0.500 T:0.950"),
     {"100", "-123456789012345678901234567890123456.00000000", "12345", "0.900", "", "", ""}},
    {"the fields of a goal in scientific form, negative",
     stored("K:100 G:-1.00000000000000000E+0036 E:100 M:-0.000 CI:0.500 T:0.950 FOM:  -0.500"),
     {"100", "-1.00000000000000000E+0036", "100", "-0.000", "0.500", "0.950", ""}},
    {"a text cut just after its last label keeps a threshold in scientific form",
     stored("K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T: 1.00000000000000000E+0036 FOM:   7.314"),
     {"100", "3.14159000", "100", "0.900", "0.500", "1.00000000000000000E+0036", ""}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParameterCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const ParameterCase& c, std::ostream* os) { *os << c.why; }

// Has no state of its own; it only ties the parameter type to the test below.
class ParseParameterText : public testing::TestWithParam<ParameterCase> {};

TEST_P(ParseParameterText, GivesTheWrittenFields) {
    const ParameterCase& c = GetParam();
    const std::optional<parameter_fields> f = parse_parameter_text(c.text);
    // ASSERT, since the lines below would dereference an empty optional.
    ASSERT_TRUE(f.has_value()) << c.why;
    EXPECT_EQ(f->capacity, c.expected.capacity) << c.why;
    EXPECT_EQ(f->goal, c.expected.goal) << c.why;
    EXPECT_EQ(f->error_level, c.expected.error_level) << c.why;
    EXPECT_EQ(f->mutation, c.expected.mutation) << c.why;
    EXPECT_EQ(f->crossover, c.expected.crossover) << c.why;
    EXPECT_EQ(f->transcription, c.expected.transcription) << c.why;
    EXPECT_EQ(f->fom, c.expected.fom) << c.why;
}

// The tests are numbered by position in the array, so a case put in the middle shifts the names of
// those after it.
INSTANTIATE_TEST_SUITE_P(Texts, ParseParameterText, testing::ValuesIn(kParameterCases));

// The texts in the list go to the parser as they stand, not through stored(), so they are refused
// for their form and not for a cut. The 70-digit goal at the end is cut: K:100 G: takes 8
// characters and the digits the other 70, so nothing but digits reaches the end of the 78.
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
        "K:007 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:   7.314",   // not the program's integer
        "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:1e308",      // nor its real
        "K:100 G:3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:   7.314",     // padding lost
        "K:100 G:  3.14159000 E:100 M:0.9000 CI:0.500 T:0.950 FOM:   7.314",  // four decimals
        "K:100 G:  3.14159000 E:99999999999 M:0.900 CI:0.500 T:0.950 FOM: 7.314",  // beyond 32 bits
        "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:   inf",
        "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:1.00000000000000000E+0036 FOM:   7.314",  // no sign place
    };
    for (const char* t : texts) EXPECT_FALSE(parse_parameter_text(t).has_value()) << '"' << t << '"';
    // Texts no run of the program can write, cut or not: a goal of 70 digits.
    EXPECT_FALSE(parse_parameter_text(
                     stored("K:100 G:" + std::string(70, '9') + ".00000000 E:100 M:0.900 CI:0.500 T:0.950 FOM: 7.314"))
                     .has_value());
}

// One field serves both outcomes: the generation when achieved is true, the limit when it is
// false. It is the number's text without its padding. Words must match in case, and the number
// must be a whole one.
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

TEST(ParseParameterTextRejects, ACutTextWhoseRestIsNoField) {
    // What follows the last label before the cut must still be the start of its field.
    const std::string base = "K:10 G:1000000000000000000000000000000.00000000 E:100 M:0.900 CI:0.500 T:";
    // The base has 73 characters, which leaves room for five before the cut at 78. Each rest is
    // exactly five long, and the z characters only push the text past the cut, so they never reach
    // the parser. None of the five can begin a T field as the program writes it.
    for (const std::string rest : {"x.950", "0.9x0", "0.95X", "  -0.", "1.0 F"}) {
        const std::string text = stored(base + rest + std::string(80, 'z'));
        EXPECT_FALSE(parse_parameter_text(text).has_value()) << rest;
    }
    // The same base with 0.950 in those five places is accepted, which shows that the base is not
    // what fails above.
    EXPECT_TRUE(parse_parameter_text(stored(base + "0.950 FOM:   7.314")).has_value());
    // Has the length and the CR LF of a cut text, but no field at all.
    EXPECT_FALSE(parse_parameter_text(std::string(78, 'K') + "\r\n").has_value()) << "garbage to the cut";
}

// In the second text T ends at character 78 with CR LF right behind it, and the result must hold
// neither of these.
TEST(SettingsText, IsTheTextWithoutItsFigureOfMerit) {
    EXPECT_EQ(reading::settings_text("K:10 G: -2.50000000 E:20 M:0.900 CI:0.500 T:0.950 FOM:  -0.500"),
              "K:10 G: -2.50000000 E:20 M:0.900 CI:0.500 T:0.950");
    EXPECT_EQ(reading::settings_text(
                  stored("K:10 G:1000000000000000000000000000000.00000000 E:100 M:0.900 CI:0.500 T:0.950 FOM: 7.3")),
              "K:10 G:1000000000000000000000000000000.00000000 E:100 M:0.900 CI:0.500 T:0.950");
}


TEST(ScanBytes, ReportsEachOddOrUnparsableRecordOnceInOffsetOrder) {
    using tools_test::record;
    // The outcome text fills bytes 1 to 34, so byte 60 lies in the padding. This record starts at
    // 486, and the problem is reported at the odd byte itself, 486 + 60 = 546. The experiment is
    // still kept.
    std::string bad_padding = record(kO);
    bad_padding[60] = 'x';
    const std::string bytes = record(kP) + record(kO) +  // an experiment
                              record(kO) +               // an outcome with no parameter record before it
                              record(kP) + record("?\x01\r") +  // a parameter record whose outcome does not parse
                              record(kP) + bad_padding +          // an experiment, garbage after its outcome text
                              tools_test::record_with_length(kO, 99) +  // dropped
                              record(kP);                // the last parameter record, its outcome never written
    // Records start at multiples of 81. The parameter record at 243 is known to lack its outcome
    // only once the record at 324 has been read, yet its problem must come first. The last one, at
    // 648, can only be judged at the end of the bytes.
    const reading::scan_result r = reading::scan_bytes(bytes);
    ASSERT_EQ(r.experiments.size(), 2u);
    EXPECT_EQ(r.experiments[0].offset, 0);
    EXPECT_EQ(r.experiments[1].offset, 405);
    EXPECT_EQ(r.experiments[1].outcome_text, kO);
    const std::vector<std::pair<long long, std::string>> expected = {
        {162, "outcome record without its parameter record"},
        {243, "parameter record without its outcome record"},
        {324, "text does not parse: \"?\\x01\\r\""},
        {546, "bytes after the text are not spaces"},
        {567, "length byte 99 above 80"},
        {648, "parameter record without its outcome record"},
    };
    std::vector<std::pair<long long, std::string>> found;
    for (const reading::problem& p : r.problems) found.emplace_back(p.offset, p.message);
    EXPECT_EQ(found, expected);
}

TEST(ScanBytes, GivesTheSameWhateverThePiecesTheBytesComeIn) {
    using tools_test::record;
    const std::string bytes = record(kP) + record(kO) + record("x") + record(kP) + record(kO) + "tail";
    const reading::scan_result whole = reading::scan_bytes(bytes);
    // The sizes lie just below, at and just above one record of 81 bytes, with small pieces that
    // split every record and one of 200 that holds more than two.
    for (std::size_t piece : {1u, 7u, 80u, 81u, 82u, 200u}) {
        // Keeps experiments and problems in one list, in the order of the calls, with problems as
        // negative offsets. This works because no problem here is at offset 0. Each piece size
        // gets a fresh collector.
        struct collector : reading::record_handler {
            std::vector<long long> offsets;
            void on_experiment(const experiment& e) override { offsets.push_back(e.offset); }
            void on_problem(const reading::problem& p) override { offsets.push_back(-p.offset); }
        } c;
        reading::record_scanner scanner(c);
        // The last piece may be shorter, as substr stops at the end of the view.
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            scanner.feed(std::string_view(bytes).substr(at, piece));
        // A piece may end anywhere, so feed() cannot tell where the bytes end; this call does. The
        // four bytes of tail at 405 are too few for a record and must be reported.
        scanner.finish();
        EXPECT_EQ(c.offsets, (std::vector<long long>{0, -162, 243, -405})) << piece;
    }
    EXPECT_EQ(whole.problems.size(), 2u);
}

}  // namespace
