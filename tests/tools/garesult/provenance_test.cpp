// Every JSON output of the reader, and its report, say where they came from: the reader
// and its version, when, its command line, its inputs with the files in each, and for a
// sweep what its folder records.
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.hpp"
#include "support/json_lines.hpp"
#include "support/scratch_directory.hpp"
#include "tools/reading/hand_made_records.hpp"

namespace {

namespace fs = std::filesystem;
using tools_test::record;

// Runs the garesult binary on small folders written by hand in a scratch directory and compares
// its output with text known beforehand. make_sweep lays down one run whose values the JSON test
// and the report test then look for, while the test of odd names builds a folder with nothing but
// a results file. The reader is started inside the scratch directory, so the relative name s must
// come back exactly as it was given. The time at which the reader itself runs can't be known, so
// that date is matched by its shape alone.
const std::string kSettings = "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950";

// A sweep folder written by hand, of one job of one experiment, with its trajectory.
void make_sweep(const fs::path& s) {
    fs::create_directories(s / "jobs" / "0001");
    // The values are spelled as the expected grid shows them, 3.14159 and 0.9, while kSettings
    // spells the same setting 3.14159000 and 0.900. A grid taken from the run records instead
    // would therefore fail the comparison.
    write_file(s / "settings.tsv", "job\tK\tG\tE\tM\tC\tT\tI\n0001\t100\t3.14159\t100\t0.9\t0.5\t0.95\t1\n");
    write_file(s / "sweep.tsv", "name\tvalue\nseed\t7\nexperiments\t1\nseeding\t2\ncheck\t0000000000000000\n");
    // The quotes and the $(id) in the command must come through as plain text: unchanged in the
    // JSON, and with each quote as &#39; in the HTML report.
    write_file(s / "commands.tsv", "date\tgasweep\tgademo\tcommand\n2027-01-03T13:07:44Z\tgasweep 1.0.0\t/opt/gademo\t"
                                   "gasweep -o s --seed 7 'G=$(id)' I=1\n");
    write_file(s / "jobs" / "0001" / "GARESULT.DAT",
               record(kSettings + " FOM:   7.314") + record("Achieved goal in generation     35"));
    // The outcome and generation 35 agree with the results file above. The seed 99 differs from
    // the base seed 7, so the two can't be confused in the output, and the last column is the
    // source of the expected gademo 1.2.3.
    write_file(s / "jobs" / "0001" / "trajectories.tsv",
               "# gademo trajectories 2\nexperiment\tsettings\toutcome\tgeneration\timprovements\tseed\tprogram\n"
               "1\t" + kSettings + "\tachieved\t35\t1:20.00000 9:3.00000\t99\tgademo 1.2.3\n");
}

TEST(GaresultProvenance, IsTheFirstLineOfEveryJsonOutput) {
    const scratch_directory dir;
    make_sweep(dir.path() / "s");
    // Everything that must follow the inputs on the first line, down to the braces that close the
    // provenance and the line's object. It is compared whole, so a key added, dropped or moved
    // makes the test fail.
    const std::string sweep =
        "\"sweeps\":[{\"folder\":\"s\",\"seed\":7,\"experiments\":1,\"jobs\":1,\"grid\":{\"K\":[\"100\"],"
        "\"G\":[\"3.14159\"],\"E\":[\"100\"],\"M\":[\"0.9\"],\"C\":[\"0.5\"],\"T\":[\"0.95\"],\"I\":[\"1\"]},"
        "\"commands\":[{\"date\":\"2027-01-03T13:07:44Z\",\"gasweep\":\"gasweep 1.0.0\",\"gademo\":\"/opt/gademo\","
        "\"command\":\"gasweep -o s --seed 7 'G=$(id)' I=1\"}],\"gademo\":[\"gademo 1.2.3\"]}]}}";
    const std::vector<std::vector<std::string>> modes = {
        {"--json"},   {"--summary", "--json"},          {"--compare", "--json"},       {"--targets", "--json"},
        {"--budget", "--json"}, {"--targets", "--ert", "--json"}, {"--budget=100", "--json"}};
    for (std::vector<std::string> arguments : modes) {
        // rfind with position 0 tests for a prefix, so --budget=100 counts as well as --budget.
        // These modes must list trajectories files as their input, the others results files.
        const bool anytime = arguments[0].rfind("--targets", 0) == 0 || arguments[0].rfind("--budget", 0) == 0;
        arguments.push_back("s");
        std::string listed;
        // Builds the arguments as the JSON array should hold them, for example
        // "--summary","--json","s", with the folder already appended.
        for (const std::string& a : arguments) listed += (listed.empty() ? "\"" : ",\"") + a + "\"";
        const child_result r = run_child(program_in(dir.path(), arguments, GARESULT_BINARY));
        ASSERT_EQ(r.exit_code(), 0) << listed << ": " << r.err;
        const std::string first = r.out.substr(0, r.out.find('\n'));
        // Three groups are captured: the arguments, the kind of files counted, and the rest of the
        // line. The version is joined in at compile time from the macro.
        const std::regex form("\\{\"provenance\":\\{\"program\":\"garesult " GADEMO_PROJECT_VERSION
                              "\",\"date\":\"20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]Z\","
                              "\"arguments\":\\[(.*)\\],\"inputs\":\\[\\{\"path\":\"s\",\"(results|trajectories)"
                              "_files\":1\\}\\],(.*)");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(first, m, form)) << listed << ": " << first;
        EXPECT_EQ(m[1], listed);
        EXPECT_EQ(m[2], anytime ? "trajectories" : "results") << listed;
        EXPECT_EQ(m[3], sweep) << listed;
        const std::vector<std::string> records = json_records(r.out);
        // Without this check an output with no records would pass, as the loop below would have
        // nothing to look at.
        ASSERT_FALSE(records.empty()) << listed;
        for (const std::string& line : records) EXPECT_EQ(line.find("provenance"), std::string::npos) << line;
    }
    // CSV and tables stay as they were: their first line is the header.
    for (const char* mode : {"--csv", "--summary"}) {
        const child_result r = run_child(program_in(dir.path(), {mode, "s"}, GARESULT_BINARY));
        EXPECT_EQ(r.out.find("provenance"), std::string::npos) << mode;
    }
}

// Inputs of any name are told as JSON strings, whatever their bytes.
TEST(GaresultProvenance, EscapesTheNamesOfItsInputs) {
    const scratch_directory dir;
    // A quote, an escape byte that starts a terminal's clear-screen sequence, and a backslash:
    // each needs its own form of JSON escape. The hex escape ends at the bracket, which is no hex
    // digit.
    const std::string name = "we\"ird\x1b[2Jname\\";
    fs::create_directories(dir.path() / name);
    write_file(dir.path() / name / "GARESULT.DAT",
               record(kSettings + " FOM:   7.314") + record("Achieved goal in generation     35"));
    const child_result r = run_child(program_in(dir.path(), {"--summary", "--json", name}, GARESULT_BINARY));
    ASSERT_EQ(r.exit_code(), 0) << r.err;
    const std::string first = r.out.substr(0, r.out.find('\n'));
    // The folder has a results file but no sweep tables, so it is listed as an input and the list
    // of sweeps stays empty.
    EXPECT_NE(first.find("\"inputs\":[{\"path\":\"we\\\"ird\\u001B[2Jname\\\\\",\"results_files\":1}],\"sweeps\":[]}}"),
              std::string::npos)
        << first;
    EXPECT_EQ(first.find('\x1b'), std::string::npos);
}

TEST(GaresultProvenance, HasASectionOfTheReport) {
    const scratch_directory dir;
    make_sweep(dir.path() / "s");
    const child_result r = run_child(program_in(dir.path(), {"--report", "r.html", "s"}, GARESULT_BINARY));
    ASSERT_EQ(r.exit_code(), 0) << r.err;
    const std::string page = read_file(dir.path() / "r.html");
    // The same facts as in the JSON, now as HTML. The date from commands.tsv appears twice in its
    // element, in machine form and in readable form.
    for (const std::string part :
         {"<h2 id=\"provenance\">Where these results come from</h2>", "<code>garesult --report r.html s</code>",
          "<code>s</code> (1 results files)", "base seed 7", "grid <code>K=100 G=3.14159 E=100 M=0.9 C=0.5 T=0.95 I=1",
          "gademo: gademo 1.2.3", "running /opt/gademo: <code>gasweep -o s --seed 7 &#39;G=$(id)&#39; I=1</code>",
          "<time datetime=\"2027-01-03T13:07:44Z\">2027-01-03 13:07:44 UTC</time>"})
        EXPECT_NE(page.find(part), std::string::npos) << part;
    // The date of the report is the current time, so only its length and characters are checked:
    // 2027-01-03T13:07:44Z, for instance, has 20.
    EXPECT_TRUE(std::regex_search(page, std::regex("<p>Made by garesult " GADEMO_PROJECT_VERSION
                                                   " on <time datetime=\"[0-9T:Z-]{20}\">")))
        << page.substr(0, 2000);
}

}  // namespace
