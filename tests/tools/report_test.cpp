/*
 * Checks the text that the report code produces: escaped fields, numbers for JSON, experiments as
 * CSV, JSON lines or a table, and the HTML page. The writer tests take their rows from
 * two_experiments and print them to a string, so a change to those two rows changes the expected
 * texts of all three formats. The browser test works on real files instead: it runs the programs
 * as child processes in a scratch directory, then loads the page they made in headless Chromium.
 * It is skipped where no browser is found.
 */
#include "garesult/report.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "garesult/html_report.hpp"
#include "support/child_process.hpp"
#include "support/scratch_directory.hpp"

using garesult::format;

namespace {

// One input and what it must become in each format. The JSON text includes its surrounding quotes,
// while CSV has quotes only where the field needs them.
struct QuoteCase {
    const char* why;
    std::string text, csv, json;
};

// A backslash is doubled in CSV so that a literal "\x1B" in the text cannot be confused with an
// escaped control byte. The NUL case gives its length, as a plain literal would end before it.
// U+1F600 does not fit in 16 bits, so JSON needs a surrogate pair: 0xF600 remains after
// subtracting 0x10000, its upper bits 0x3D give D83D and its lower ten bits 0x200 give DE00.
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

// GoogleTest finds this by the type's namespace and prints the reason of a failing case in place
// of the raw bytes of the struct.
void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.why; }

class Quoting : public testing::TestWithParam<QuoteCase> {};

TEST_P(Quoting, FollowsTheFormat) {
    const QuoteCase& c = GetParam();
    EXPECT_EQ(garesult::csv_field(c.text), c.csv) << c.why;
    EXPECT_EQ(garesult::json_string(c.text), c.json) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Fields, Quoting, testing::ValuesIn(kQuoteCases));

TEST(JsonNumber, IsTheTextOnlyWhenItIsAJsonNumber) {
    // The text comes back unchanged, with its trailing zeros and the leading zeros of its
    // exponent, which JSON allows. Nothing is lost by converting to a double and back.
    for (const char* n : {"0", "-0.000", "3.14159000", "1.00000000000000000E+0036", "12"})
        EXPECT_EQ(garesult::json_number(n), n);
    // Several of these, such as "inf", "0x10" and ".5", are read by strtod but are not in the JSON
    // grammar, so a successful conversion is no sufficient test.
    for (const char* n : {"", "007", "inf", "-inf", "nan", "1.", ".5", "1e", "+1", "0x10"})
        EXPECT_EQ(garesult::json_number(n), "null") << n;
}

// The parse results are dereferenced unchecked, so the texts here must stay parseable.
std::vector<garesult::experiment> two_experiments() {
    garesult::experiment reached;
    reached.parameter_text = "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:  21.333";
    reached.parameters = *garesult::parse_parameter_text(reached.parameter_text);
    reached.outcome_text = "Achieved goal in generation     12";
    reached.outcome = *garesult::parse_outcome_text(reached.outcome_text);
    garesult::experiment cut = reached;
    // Only the parsed value is emptied. The parameter text keeps its FOM, so the raw record column
    // still shows 21.333 beside an unknown fom.
    cut.parameters.fom.clear();  // as when the text was cut
    cut.outcome_text = "No better than ave. random search              256";
    cut.outcome = *garesult::parse_outcome_text(cut.outcome_text);
    return {reached, cut};
}

// Each copy adds both experiments, so 600 copies make 1200 rows. The text is taken only after
// finish, which completes the output.
std::string printed(format f, std::size_t copies = 1) {
    std::ostringstream out;
    garesult::experiment_writer writer(out, f);
    for (std::size_t i = 0; i < copies; ++i)
        for (const auto& e : two_experiments()) writer.add(e, "d/GARESULT.DAT");
    writer.finish();
    return out.str();
}

// The goal column has lost the padding that the record text keeps. An empty fom leaves two commas
// in a row, and the last number is the generation of a success, 12, or the limit of a miss, 256.
TEST(PrintExperiments, CsvHasAHeaderAndCrLfLineEnds) {
    EXPECT_EQ(printed(format::csv),
              "capacity,goal,error_level,mutation,crossover,transcription,fom,achieved,generation_or_limit,"
              "parameter_record,outcome_record,source\r\n"
              "100,3.14159000,100,0.900,0.500,0.950,21.333,true,12,"
              "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:  21.333,Achieved goal in generation     12,"
              "d/GARESULT.DAT\r\n"
              "100,3.14159000,100,0.900,0.500,0.950,,false,256,"
              "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:  21.333,"
              "No better than ave. random search              256,d/GARESULT.DAT\r\n");
    std::ostringstream empty;
    garesult::experiment_writer(empty, format::csv).finish();
    EXPECT_EQ(empty.str().substr(0, 9), "capacity,") << "the header also without rows";
}

TEST(PrintExperiments, JsonLinesHaveNumbersBooleansAndNull) {
    std::istringstream lines(printed(format::json));
    std::string first, second, rest;
    std::getline(lines, first);
    std::getline(lines, second);
    // No third line: one object per experiment, and no header.
    EXPECT_FALSE(std::getline(lines, rest));
    EXPECT_EQ(first,
              "{\"capacity\":100,\"goal\":3.14159000,\"error_level\":100,\"mutation\":0.900,\"crossover\":0.500,"
              "\"transcription\":0.950,\"fom\":21.333,\"achieved\":true,\"generation_or_limit\":12,"
              "\"parameter_record\":\"K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:  21.333\","
              "\"outcome_record\":\"Achieved goal in generation     12\",\"source\":\"d/GARESULT.DAT\"}");
    // Only the fields that differ from the first line are checked, with an unknown fom as null and
    // not as an empty string.
    EXPECT_NE(second.find("\"fom\":null,\"achieved\":false,\"generation_or_limit\":256,"), std::string::npos) << second;
}

TEST(PrintExperiments, TableAlignsColumnsAndMarksUnknownValues) {
    std::istringstream lines(printed(format::table));
    std::string header, reached, cut;
    std::getline(lines, header);
    std::getline(lines, reached);
    std::getline(lines, cut);
    // The 20 characters are three right-aligned columns of widths 3, 10 and 3 with two spaces
    // between them: 3 + 2 + 10 + 2 + 3.
    EXPECT_EQ(header.substr(0, 20), "  K        goal    E");
    EXPECT_EQ(reached.substr(0, 20), "100  3.14159000  100");
    EXPECT_EQ(reached.find("Achieved goal"), cut.find("No better than")) << "the record texts line up";
    // The question mark stands right-aligned under the last digit of 21.333.
    EXPECT_NE(cut.find("      ?     false"), std::string::npos) << cut;
    // The source is the last column and has no padding after it.
    EXPECT_EQ(cut.substr(cut.size() - 14), "d/GARESULT.DAT");
}

TEST(PrintExperiments, TableKeepsItsColumnsPastTheFirstThousandRows) {
    std::istringstream lines(printed(format::table, 600));
    std::string line;
    std::size_t count = 0, source_column = std::string::npos;
    while (std::getline(lines, line)) {
        const std::size_t at = line.rfind("d/GARESULT.DAT");
        // The header does not contain the path, so its position must not be taken as the column.
        // The count includes it, so the first data row is row 2 in a failure message.
        if (count++ == 0) continue;
        if (source_column == std::string::npos) source_column = at;
        ASSERT_EQ(at, source_column) << "row " << count;
    }
    // One header and 1200 rows, which also shows that no row is lost or doubled where the first
    // thousand end.
    EXPECT_EQ(count, 1201u);
}

// The report in a real browser: headless Chromium loads it without a console message,
// the table holds one row per setting, and the screenshot is not blank.
TEST(HtmlReport, RendersInHeadlessChromium) {
    const char* browser = nullptr;
    for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (::access(candidate, X_OK) == 0) browser = candidate;
    if (browser == nullptr) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";

    const scratch_directory dir;
    // Settings of a small sweep, written by the program itself.
    for (const char* e : {"50", "100"})
        for (const char* k : {"10", "20"}) {
            const std::filesystem::path job = dir.path() / "s" / (std::string(k) + "-" + e);
            std::filesystem::create_directories(job);
            // Three runs for each of the four settings, at different frozen times. The twelve runs
            // must come out as four rows.
            for (const char* time : {"10:00:00.05", "10:00:00.15", "10:00:00.25"}) {
                child_options run = program_in(job, {k, "3.14159", e, "0.9", "0.5", "0.95", "1"});
                run.frozen_time = time;
                ASSERT_EQ(run_child(run).exit_code(), 0);
            }
        }
    // 100 bytes hold one record of 81 bytes and 19 bytes more, hence the offset 81 and the partial
    // record of 19 bytes expected in the page.
    write_file(dir.path() / "s" / "broken.dat", std::string(100, 'x'));
    const child_result made =
        run_child(program_in(dir.path(), {"--report", "report.html", "s", "s/broken.dat"}, GARESULT_BINARY));
    // A damaged input does not make the program fail: the damage is told in the page, and the exit
    // code stays 0.
    ASSERT_EQ(made.exit_code(), 0) << made.err;
    const std::string page = read_file(dir.path() / "report.html");
    for (const char* remote : {"http:", "https:", "@import", "url("})
        EXPECT_EQ(page.find(remote), std::string::npos) << "nothing from the network: " << remote;
    EXPECT_NE(page.find("s/broken.dat: byte 81: trailing partial record of 19 bytes"), std::string::npos);

    // A profile of its own keeps the user's settings and any running browser out of the test.
    std::filesystem::create_directory(dir.path() / "profile");
    const std::string url = "file://" + dir.file("report.html");
    const std::vector<std::string> common = {"--headless", "--disable-gpu", "--disable-dev-shm-usage",
                                             "--user-data-dir=" + dir.file("profile")};
    auto chromium = [&](std::vector<std::string> arguments) {
        std::vector<std::string> all = common;
        // Chromium refuses to start as root with its sandbox on, as is common in containers.
        if (::geteuid() == 0) all.push_back("--no-sandbox");
        all.insert(all.end(), arguments.begin(), arguments.end());
        child_options o = program_in(dir.path(), all, browser);
        return run_child(o);
    };
    // The dumped DOM is the page after loading, and logging to stderr is what makes console
    // messages visible to the checks below.
    const child_result dom = chromium({"--enable-logging=stderr", "--v=0", "--dump-dom", url});
    ASSERT_EQ(dom.exit_code(), 0) << dom.err;
    EXPECT_EQ(dom.err.find(":CONSOLE"), std::string::npos) << dom.err;
    EXPECT_EQ(dom.err.find("Uncaught"), std::string::npos) << dom.err;
    const std::regex row("<tr>");
    // Starts at the table's body so that the header row is not counted. Without a body, substr
    // throws and the test fails. The pattern matches only row tags without attributes.
    const std::string body = dom.out.substr(dom.out.find("<tbody>"));
    EXPECT_EQ(std::distance(std::sregex_iterator(body.begin(), body.end(), row), std::sregex_iterator()), 4)
        << "one row per setting";

    const child_result shot = chromium({"--screenshot=" + dir.file("shot.png"), "--window-size=1000,1400", url});
    ASSERT_EQ(shot.exit_code(), 0) << shot.err;
    const std::string png = read_file(dir.path() / "shot.png");
    // Stops here on a file too short to hold the eight-byte PNG signature compared next.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
    EXPECT_GT(png.size(), 20000u) << "a blank page compresses to a few kilobytes";
}

TEST(HtmlEscape, KeepsMarkupAndControlsOutOfThePage) {
    // The ampersands of the new entities are not escaped again: "<" becomes "&lt;" and not
    // "&amp;lt;". The control byte is shown as visible text, as in CSV.
    EXPECT_EQ(garesult::html_escape("<script>&'\"\x1B"), "&lt;script&gt;&amp;&#39;&quot;\\x1B");
}

}  // namespace
