// Run parameters from the command line: splitting, conversion and the checks made
// before any experiment.
#include "driver/params.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>

namespace {

// Table cases show as their reason in test reports.
template <class Case>
    requires requires(const Case& c) { c.why; }
// A template, so the plain PrintTo overloads for IntegerCase and RealCase further down can stand
// beside it.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.why;
}

// Splits at white space, so it can never yield an empty argument or one with a blank inside; tests
// that need those build their vectors directly.
std::vector<std::string> words(const char* text) {
    std::istringstream in(text);
    std::vector<std::string> result;
    for (std::string w; in >> w;) result.push_back(w);
    return result;
}

struct SplitCase {
    const char* why;
    std::vector<std::string> argv;  // without the program name
    std::vector<std::string> runs;
};
// Some literals are broken in two because a hex escape takes every hex digit that follows: \x01
// directly before c would be read as one escape. In the DEL row, bytes such as \xc3 are negative
// where char is signed, so a split that compared plain chars with 32 would wrongly take them for
// separators.
const SplitCase kSplits[] = {
    {"no argument", {}, {}},
    {"an empty argument vanishes", {"", "100"}, {"100"}},
    {"only separators vanish", {" \t ", "\x01\x1f"}, {}},
    {"one argument with a space is two", {"100 3.14"}, {"100", "3.14"}},
    {"arguments are not glued together", {"ab", "cd"}, {"ab", "cd"}},
    {"tabs and control characters separate", {"a\tb\x01" "c\x1f" "d\re\nf"}, {"a", "b", "c", "d", "e", "f"}},
    {"a run of separators counts once", {"  a   b  "}, {"a", "b"}},
    {"DEL and bytes above 127 belong to a run", {"x\x7fy \xc3\xa9t\xc3\xa9"}, {"x\x7fy", "\xc3\xa9t\xc3\xa9"}},
    {"quotes are ordinary characters", {"\"a b\""}, {"\"a", "b\""}},
};
class SplitCommandLine : public testing::TestWithParam<SplitCase> {};
TEST_P(SplitCommandLine, GivesMaximalRunsAboveCode32) {
    // The first entry stands for the program name and must not show up in the result.
    std::vector<const char*> argv = {"gademo"};
    // The pointers borrow from the strings of the test parameter, which outlives the call.
    for (const std::string& a : GetParam().argv) argv.push_back(a.c_str());
    EXPECT_EQ(split_command_line(static_cast<int>(argv.size()), argv.data()), GetParam().runs);
}
INSTANTIATE_TEST_SUITE_P(Arguments, SplitCommandLine, testing::ValuesIn(kSplits));

struct IntegerCase {
    const char* text;
    std::int32_t value;
};
// Leading blanks are accepted, but anything after the number, even one blank, makes it 0. Hex
// digits may fill all 32 bits, so $FFFFFFFF wraps to -1, while decimal 2147483648 is too large and
// gives 0. $3E8 is 3 * 256 + 14 * 16 + 8 = 1000. 65537 comes back whole, as narrowing to 16 bits
// is not done here.
const IntegerCase kIntegers[] = {
    {"100", 100},        {"  12", 12},         {"+7", 7},         {"-5", -5},      {"$3E8", 1000},
    {"$FFFFFFFF", -1},   {"65537", 65537},     {"12abc", 0},      {"", 0},         {"12 ", 0},
    {"1 2", 0},          {"3.5", 0},           {"-", 0},          {"2147483648", 0},
};
// Quotes make leading and trailing blanks visible in the test report.
void PrintTo(const IntegerCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
class IntegerArgument : public testing::TestWithParam<IntegerCase> {};
TEST_P(IntegerArgument, IsTheNumberOrZero) { EXPECT_EQ(integer_argument(GetParam().text), GetParam().value); }
INSTANTIATE_TEST_SUITE_P(Arguments, IntegerArgument, testing::ValuesIn(kIntegers));

struct RealCase {
    const char* text;
    WORKING value;
};
// Digits may be missing on one side of the point but not on both: \".5\" and \"5.\" are numbers,
// \".\" is 0. A comma, a trailing blank or a letter after the digits turns the whole text into 0.
const RealCase kReals[] = {
    {"3.14", 3.14L}, {"  -2.5", -2.5L}, {".5", 0.5L},  {"5.", 5.0L},    {".", 0.0L},      {"1e3", 1000.0L},
    {"E5", 0.0L},    {"1,5", 0.0L},     {"0.5 ", 0.0L}, {"", 0.0L},     {"12abc", 0.0L},  {"+", 0.0L},
    {"1e39", 1e39L},  // not stored yet: the range is the caller's test
};
void PrintTo(const RealCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
class RealArgument : public testing::TestWithParam<RealCase> {};
// Compared exactly: 3.14 must come out as the value of the literal 3.14L, not rounded to REAL.
TEST_P(RealArgument, IsTheNumberOrZero) { EXPECT_EQ(real_argument(GetParam().text), GetParam().value); }
INSTANTIATE_TEST_SUITE_P(Arguments, RealArgument, testing::ValuesIn(kReals));

// The arguments stand in the order K, G, E, M, C, T, I.
struct FillCase {
    const char* why;
    const char* arguments;
    const char* refusal;  // the whole message, or null when the values are taken
};
// The last argument decides how strict the checks are. With a count of 0 or less, K and E need not
// be numbers or lie in their working ranges, but a whole number beyond 16 bits is still refused: K
// = 5000 passes with a count of -3, 40000 fails with a count of 0. A count that cannot be used is
// reported before a bad K or E. Messages quote the argument as typed, so $3E9 is not turned into
// 1001, and 65537 must be caught before narrowing, which would make it 1.
const FillCase kFills[] = {
    {"the readme's run", "100 3.14159 100 0.9 0.5 0.95 3", nullptr},
    {"the ends of the capacity range", "1 3.14 100 0.9 0.5 0.95 1", nullptr},
    {"the upper end of the capacity range", "1000 3.14 100 0.9 0.5 0.95 1", nullptr},
    {"negative error levels and odd thresholds are taken", "10 3.14 -7 5 -1 0 1", nullptr},
    {"a single argument runs nothing", "100", nullptr},
    {"nothing runs, so K and E do not matter", "0 3.14 0 0.9 0.5 0.95 0", nullptr},
    {"nothing runs, so K and E need not be numbers", "1.5 3.14 x 0.9 0.5 0.95 0", nullptr},
    {"negative count runs nothing", "5000 3.14 0 0.9 0.5 0.95 -3", nullptr},
    {"16-bit ends are fine when nothing runs", "32767 3.14 -32768 0.9 0.5 0.95 -32768", nullptr},
    {"capacity 0", "0 3.14 100 0.9 0.5 0.95 1", "gademo: carrying capacity K \"0\" is out of range (1..1000)"},
    {"capacity above 1000", "1001 3.14 100 0.9 0.5 0.95 1",
     "gademo: carrying capacity K \"1001\" is out of range (1..1000)"},
    {"negative capacity", "-5 3.14 100 0.9 0.5 0.95 1", "gademo: carrying capacity K \"-5\" is out of range (1..1000)"},
    {"the capacity as typed, not its value", "$3E9 3.14 100 0.9 0.5 0.95 1",
     "gademo: carrying capacity K \"$3E9\" is out of range (1..1000)"},
    {"capacity that is not a number", "12abc 3.14 100 0.9 0.5 0.95 1",
     "gademo: carrying capacity K \"12abc\" is not a whole number (1..1000)"},
    {"capacity written as a real", "100.0 3 10 0.9 0.5 0.95 1",
     "gademo: carrying capacity K \"100.0\" is not a whole number (1..1000)"},
    {"capacity that would wrap to 1", "65537 3.14 100 0.9 0.5 0.95 1",
     "gademo: carrying capacity K \"65537\" is out of range (1..1000)"},
    {"capacity beyond 32 bits although nothing runs", "99999999999 3.14 100 0.9 0.5 0.95 0",
     "gademo: carrying capacity K \"99999999999\" is out of range (1..1000)"},
    {"capacity of nine hex digits", "$100000000 3.14 100 0.9 0.5 0.95 0",
     "gademo: carrying capacity K \"$100000000\" is out of range (1..1000)"},
    {"error level 0", "100 3.14 0 0.9 0.5 0.95 1", "gademo: error level E \"0\" is out of range (-32768..32767, not 0)"},
    {"error level written as a real", "100 3 10.0 0.9 0.5 0.95 1",
     "gademo: error level E \"10.0\" is not a whole number (-32768..32767, not 0)"},
    {"capacity beyond 16 bits although nothing runs", "40000 3.14 100 0.9 0.5 0.95 0",
     "gademo: carrying capacity K \"40000\" is out of range (1..1000)"},
    {"error level beyond 16 bits although nothing runs", "100 3.14 -32769 0.9 0.5 0.95 0",
     "gademo: error level E \"-32769\" is out of range (-32768..32767, not 0)"},
    {"count beyond 16 bits", "100 3.14 100 0.9 0.5 0.95 32768",
     "gademo: number of experiments I \"32768\" is out of range (-32768..32767; 1..100 when prompted)"},
    {"count below 16 bits", "100 3.14 100 0.9 0.5 0.95 -32769",
     "gademo: number of experiments I \"-32769\" is out of range (-32768..32767; 1..100 when prompted)"},
    {"count beyond 32 bits", "100 3.14 100 0.9 0.5 0.95 2147483648",
     "gademo: number of experiments I \"2147483648\" is out of range (-32768..32767; 1..100 when prompted)"},
    {"count written as a real, which would run nothing", "100 3.14 100 0.9 0.5 0.95 3.0",
     "gademo: number of experiments I \"3.0\" is not a whole number (-32768..32767; 1..100 when prompted)"},
    {"count refused first: it decides what runs", "0 3.14 0 0.9 0.5 0.95 x",
     "gademo: number of experiments I \"x\" is not a whole number (-32768..32767; 1..100 when prompted)"},
    {"bytes that are not text are shown by their code", "1\x7f\xff\xc3\xa9 3.14 100 0.9 0.5 0.95 1",
     "gademo: carrying capacity K \"1\\x7F\\xFF\xc3\xa9\" is not a whole number (1..1000)"},
};
class ParamsFromArguments : public testing::TestWithParam<FillCase> {};
TEST_P(ParamsFromArguments, TakesTheValuesOrQuotesTheOneThatCannotRun) {
    const FillCase& c = GetParam();
    PARAMS = PARAM_REC_{};
    const std::optional<std::string> message = PARAMS_FROM_ARGUMENTS(words(c.arguments));
    if (c.refusal == nullptr) {
        // The streamed message is evaluated only when the check fails, which is when there is one
        // to read.
        EXPECT_FALSE(message.has_value()) << *message;
    } else {
        EXPECT_EQ(message, std::optional<std::string>(c.refusal));
    }
}
INSTANTIATE_TEST_SUITE_P(Arguments, ParamsFromArguments, testing::ValuesIn(kFills));

// A long argument is quoted by its beginning, with its length; a cut never splits a
// character of more than one byte.
TEST(ParamsFromArguments, QuotesALongArgumentInACutForm) {
    // All characters are single bytes here, so exactly 24 of them are quoted, followed by the full
    // length.
    const std::string digits(100000, '9');
    EXPECT_EQ(PARAMS_FROM_ARGUMENTS({digits, "3", "10", "0.9", "0.5", "0.95", "1"}),
              std::optional<std::string>("gademo: carrying capacity K \"" + std::string(24, '9') +
                                         "...\" (100000 characters) is out of range (1..1000)"));
    std::string accents;
    // With the leading 9 this makes 61 bytes but 31 characters, and the message counts characters.
    // Byte 24 is the first half of the twelfth accent, so the expected quote runs on to byte 25:
    // the 9 and twelve whole accents.
    for (int i = 0; i < 30; ++i) accents += "\xc3\xa9";  // 60 bytes, 2 per character
    EXPECT_EQ(PARAMS_FROM_ARGUMENTS({"1", "3", "10", "0.9", "0.5", "0.95", "9" + accents}),
              std::optional<std::string>("gademo: number of experiments I \"9" + accents.substr(0, 24) +
                                         "...\" (31 characters) is not a whole number (-32768..32767; 1..100 when "
                                         "prompted)"));
}

// The real fields are compared after rounding through REAL, since a value such as 0.9 has no exact
// binary form and the long double literal alone would differ.
TEST(ParamsFromArguments, FillsEveryFieldInOrder) {
    PARAMS = PARAM_REC_{};
    ASSERT_FALSE(PARAMS_FROM_ARGUMENTS(words("100 3.14159 -7 0.9 0.5 0.95 3")).has_value());
    EXPECT_EQ(PARAMS.K, 100);
    EXPECT_EQ(static_cast<WORKING>(PARAMS.G), static_cast<WORKING>(REAL(3.14159L)));
    EXPECT_EQ(PARAMS.E, -7);
    EXPECT_EQ(static_cast<WORKING>(PARAMS.M), static_cast<WORKING>(REAL(0.9L)));
    EXPECT_EQ(static_cast<WORKING>(PARAMS.C), static_cast<WORKING>(REAL(0.5L)));
    EXPECT_EQ(static_cast<WORKING>(PARAMS.T), static_cast<WORKING>(REAL(0.95L)));
    EXPECT_EQ(PARAMS.I, 3);
}

TEST(ParamsFromArguments, MissingAndInvalidArgumentsGiveZero) {
    // Values other than zero are put in first, so that a field left unwritten would be noticed.
    PARAMS.K = 5;
    PARAMS.G = 1.0L;
    PARAMS.E = 5;
    PARAMS.I = 5;
    // Without a seventh argument the count is 0, nothing will run, and \"12abc\" is therefore
    // taken as a capacity of 0 instead of being refused.
    ASSERT_FALSE(PARAMS_FROM_ARGUMENTS({"12abc", "x"}).has_value());
    EXPECT_EQ(PARAMS.K, 0);
    EXPECT_EQ(static_cast<WORKING>(PARAMS.G), 0.0L);
    EXPECT_EQ(PARAMS.E, 0);
    EXPECT_EQ(static_cast<WORKING>(PARAMS.M), 0.0L);
    EXPECT_EQ(PARAMS.I, 0);
}

TEST(ParamsFromArguments, RangeMessageGivesTheAcceptedCapacities) {
    const std::optional<std::string> message = PARAMS_FROM_ARGUMENTS(words("1001 3.14 100 0.9 0.5 0.95 1"));
    // Stops here when there is no message, because the next line dereferences it.
    ASSERT_TRUE(message.has_value());
    EXPECT_NE(message->find("1..1000"), std::string::npos) << *message;
}

struct BeyondRangeCase {
    const char* why;
    const char* arguments;
};
// The four real arguments are each tried with a value too large for REAL: G, M, T and C. The other
// arguments in the rows show the order of the checks: the overflow ends the program even where K,
// E or the 16-bit range would have produced a message, and also when the count is 0.
const BeyondRangeCase kBeyondRange[] = {
    {"goal too large", "100 1e39 100 0.9 0.5 0.95 3"},
    {"wins over a capacity that cannot run", "0 1e39 100 0.9 0.5 0.95 3"},
    {"wins over an error level of 0", "100 3.14 0 -1e39 0.5 0.95 1"},
    {"wins over the 16-bit check", "70000 3.14 100 0.9 0.5 2e38 1"},
    {"even when nothing would run", "100 3.14 100 0.9 1e39 0.95 0"},
};
class ParamsBeyondRealRange : public testing::TestWithParam<BeyondRangeCase> {};
TEST_P(ParamsBeyondRealRange, StopsWithRuntimeError205) {
    // Built before the death test, so that only the call itself can be what ends the child.
    const std::vector<std::string> arguments = words(GetParam().arguments);
    // The call runs in a child process, so its exit with status 205 does not take the test program
    // along.
    EXPECT_EXIT(PARAMS_FROM_ARGUMENTS(arguments), testing::ExitedWithCode(205), "");
}
INSTANTIATE_TEST_SUITE_P(Arguments, ParamsBeyondRealRange, testing::ValuesIn(kBeyondRange));

}  // namespace
