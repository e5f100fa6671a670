// Runs that end in a runtime error, one for each place that raises one: the report names
// the place's fixed location, the same on every build and machine, whichever way the
// place was reached.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/runtime_error.hpp"
#include "support/child_process.hpp"

namespace {

// A case gives its answers either as arguments or as typed input. With no arguments and nothing
// typed, standard input ends at the first prompt.
struct error_case {
    const char* why;
    std::vector<std::string> arguments;  // empty: the program prompts
    std::string typed;
    std::function<void(const scratch_directory&)> prepare;  // what the directory holds first
    int code;
    const char* report;  // the last line of standard output
};
void PrintTo(const error_case& c, std::ostream* os) { *os << c.why; }

// The goal is the second of the seven arguments; the last asks for a single experiment.
std::vector<std::string> run_toward(const char* goal) { return {"10", goal, "10", "0.9", "0.5", "0.95", "1"}; }
void nothing(const scratch_directory&) {}
// The lookup prefers this exact lower-case name, so the program picks the directory as its results
// file and fails to open it.
void directory_in_the_way(const scratch_directory& dir) { ::mkdir(dir.file("garesult.dat").c_str(), 0755); }
// Opening /dev/full succeeds and writing to it fails with ENOSPC, which is 28 on Linux, so this
// case gets past the open and fails at the write.
void full_device(const scratch_directory& dir) { (void)::symlink("/dev/full", dir.file("garesult.dat").c_str()); }

// Typed answers are read one per prompt: in "10\n3\n2.5\n" the third prompt wants an integer and
// refuses 2.5. A missing answer and a malformed one share code 106 but have different locations,
// and so do integer and real prompts. The 205 cases share one location whether the value was an
// argument, was typed or came up in the calculation.
const error_case kCases[] = {
    {"a goal beyond the REAL range", run_toward("1e39"), "", nothing, 205, "Runtime error 205 at 0001:65B5.\r\n"},
    {"a goal that rounds up past the largest REAL", run_toward("1.701411834604e38"), "", nothing, 205,
     "Runtime error 205 at 0001:65B5.\r\n"},
    {"a threshold beyond the REAL range", {"10", "3", "10", "1e39", "0.5", "0.95", "1"}, "", nothing, 205,
     "Runtime error 205 at 0001:65B5.\r\n"},
    {"a distance beyond the REAL range", {"1000", "1.7014118346e38", "1", "0.9", "0.5", "0.95", "1"}, "", nothing, 205,
     "Runtime error 205 at 0001:65B5.\r\n"},
    {"a goal typed beyond the REAL range", {}, "10\n1e39\n", nothing, 205, "Runtime error 205 at 0001:65B5.\r\n"},
    {"no answer at the first prompt", {}, "", nothing, 106, "Runtime error 106 at 0000:49F9.\r\n"},
    {"a word at the first prompt", {}, "ten\n", nothing, 106, "Runtime error 106 at 0000:4A03.\r\n"},
    {"a real at an integer prompt", {}, "10\n3\n2.5\n", nothing, 106, "Runtime error 106 at 0000:4A03.\r\n"},
    {"no answer at the goal prompt", {}, "10\n", nothing, 106, "Runtime error 106 at 0000:4846.\r\n"},
    {"a word at the goal prompt", {}, "10\npi\n", nothing, 106, "Runtime error 106 at 0000:483C.\r\n"},
    {"a word at a threshold prompt", {}, "10\n3\n10\nhigh\n", nothing, 106, "Runtime error 106 at 0000:483C.\r\n"},
    {"a directory named as the results file", run_toward("3"), "", directory_in_the_way, 103,
     "Runtime error 103 at 0000:AB0A.\r\n"},
    {"a results file on a full device", run_toward("3"), "", full_device, 28, "Runtime error 028 at 0000:B16E.\r\n"},
};

class RuntimeErrorSite : public testing::TestWithParam<error_case> {};

TEST_P(RuntimeErrorSite, ReportsItsFixedLocation) {
    const error_case& c = GetParam();
    scratch_directory dir;
    c.prepare(dir);
    child_options o = program_in(dir.path(), c.arguments);
    o.stdin_text = c.typed;
    // A given seed makes the run repeatable, which matters where the error arises from generated
    // values, and keeps it from using the clock record.
    o.environment.push_back("GADEMO_SEEDS=1");
    const child_result r = run_child(o);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code(), c.code) << r.err;
    const std::string report = c.report;
    // This has to stop the test: with shorter output the unsigned subtraction below would wrap
    // around and substr would throw.
    ASSERT_GE(r.out.size(), report.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - report.size()), report) << r.out;
    // find gives the first occurrence, so equality with the start of the ending rules out an
    // earlier report.
    EXPECT_EQ(r.out.find("Runtime error"), r.out.size() - report.size()) << "one report, at the end";
}

INSTANTIATE_TEST_SUITE_P(Sites, RuntimeErrorSite, testing::ValuesIn(kCases));

// Every site has a location of its own, printed as two groups of four digits.
TEST(RuntimeErrorReport, GivesEachSiteItsOwnLocation) {
    // The list is kept by hand, so a new site is covered only once it is added here.
    const error_site sites[] = {
        error_site::real_too_large,          error_site::integer_answer_missing,
        error_site::integer_answer_not_a_number, error_site::real_answer_missing,
        error_site::real_answer_not_a_number, error_site::results_file_not_opened,
        error_site::results_file_not_locked, error_site::results_file_not_identified,
        error_site::results_file_kept_replaced, error_site::results_pair_not_written,
    };
    std::vector<std::string> seen;
    for (error_site site : sites) {
        char text[RUNTIME_ERROR_REPORT_SIZE];
        // The same code is used throughout, so two reports can differ only in their location.
        const int n = runtime_error_report(7, site, text);
        const std::string report(text, static_cast<std::size_t>(n));
        // 21 characters up to "at ", nine for the location, the full stop and CR LF make 33. The
        // returned length does not count the terminating zero.
        EXPECT_EQ(report.size(), 33u) << report;
        EXPECT_EQ(report.substr(0, 21), "Runtime error 007 at ");
        for (const std::string& other : seen) EXPECT_NE(report, other);
        seen.push_back(report);
    }
    char text[RUNTIME_ERROR_REPORT_SIZE];
    runtime_error_report(205, error_site::results_file_not_opened, text);
    // This is the location the directory case above expects, and EXPECT_STREQ relies on the buffer
    // being zero-terminated.
    EXPECT_STREQ(text, "Runtime error 205 at 0000:AB0A.\r\n");
}

}  // namespace
