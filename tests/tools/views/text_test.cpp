/*
 * Pins down, byte for byte, how text is written into CSV, JSON and HTML. One table of cases runs
 * through both the CSV and the JSON writer, so each input shows the two formats side by side, and
 * two plain tests cover JSON numbers and HTML escaping.
 */
#include "views/text.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "views/table.hpp"
#include "support/child_process.hpp"
#include "support/scratch_directory.hpp"

namespace {

struct QuoteCase {
    const char* why;
    std::string text, csv, json;
};

// The NUL row passes its length of 2, since a plain literal would end the string at the NUL and
// test only the letter.
const QuoteCase kQuoteCases[] = {
    {"plain text passes", "K:100 G:  3.14", "K:100 G:  3.14", "\"K:100 G:  3.14\""},
    {"a comma is quoted in CSV", "1,5", "\"1,5\"", "\"1,5\""},
    {"quotes are doubled in CSV, escaped in JSON", "say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \\\"hi\\\"\""},
    {"CR LF from a cut record is shown, not written", "T:0.9\r\n", "T:0.9\\r\\n", "\"T:0.9\\u000D\\u000A\""},
    {"a backslash", "a\\b", "a\\\\b", "\"a\\\\b\""},
    {"a terminal escape never reaches the output", "\x1B[2J", "\\x1B[2J", "\"\\u001B[2J\""},
    {"a NUL neither", std::string("a\0", 2), "a\\x00", "\"a\\u0000\""},
    {"a byte that is not UTF-8: escaped in CSV, Latin-1 in JSON", "\xB5", "\\xB5", "\"\\u00B5\""},
    {"valid UTF-8 stays in CSV and becomes escapes in JSON", "\xC2\xB5\xF0\x9F\x98\x80", "\xC2\xB5\xF0\x9F\x98\x80",
     "\"\\u00B5\\uD83D\\uDE00\""},
};

// GoogleTest finds this by its name and prints the reason for a failing case in place of its raw
// bytes.
void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.why; }

class Quoting : public testing::TestWithParam<QuoteCase> {};

TEST_P(Quoting, FollowsTheFormat) {
    const QuoteCase& c = GetParam();
    EXPECT_EQ(views::csv_field(c.text), c.csv) << c.why;
    EXPECT_EQ(views::json_string(c.text), c.json) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Fields, Quoting, testing::ValuesIn(kQuoteCases));

TEST(JsonNumber, IsTheTextOnlyWhenItIsAJsonNumber) {
    for (const char* n : {"0", "-0.000", "3.14159000", "1.00000000000000000E+0036", "12"})
        EXPECT_EQ(views::json_number(n), n);
    // The JSON grammar refuses each of these, such as 007 for its leading zero and 1. for its
    // missing fraction digits.
    for (const char* n : {"", "007", "inf", "-inf", "nan", "1.", ".5", "1e", "+1", "0x10"})
        EXPECT_EQ(views::json_number(n), "null") << n;
}

TEST(HtmlEscape, KeepsMarkupAndControlsOutOfThePage) {
    EXPECT_EQ(views::html_escape("<script>&'\"\x1B"), "&lt;script&gt;&amp;&#39;&quot;\\x1B");
}

}  // namespace
