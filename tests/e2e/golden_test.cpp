// Reference whole runs kept beside the repository, when they are there: each is run again
// in an empty directory at its frozen time and must match byte for byte.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>

#include "e2e/run_output.hpp"
#include "support/child_process.hpp"

namespace {

struct golden_run {
    std::string name;
    std::string time;       // HH:MM:SS.cc
    std::string arguments;  // empty when the run prompts
    bool traced = false;
};

// The runs listed in the table of the folder's README.
std::vector<golden_run> listed_runs() {
    std::ifstream readme(std::filesystem::path(GOLDEN_DIRECTORY) / "README.md");
    static const std::regex row(R"(\|\s*([a-z0-9-]+)\s*\|\s*([0-9:.]+)\s*\|([^|]*)\|[^|]*\|\s*(on|off)\s*\|.*)");
    std::vector<golden_run> runs;
    for (std::string line; std::getline(readme, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, row)) continue;
        std::string arguments = m[3];
        if (arguments.find("(none)") != std::string::npos) arguments.clear();
        runs.push_back({m[1], m[2], arguments, m[4] == "on"});
    }
    if (runs.empty()) runs.push_back({"absent", "", "", false});  // keeps the suite instantiated
    return runs;
}

void PrintTo(const golden_run& run, std::ostream* os) { *os << run.name; }

class GoldenRun : public testing::TestWithParam<golden_run> {};

TEST_P(GoldenRun, ReproducesOutputStatusAndResultsFile) {
    const golden_run& run = GetParam();
    if (run.name == "absent") GTEST_SKIP() << "no reference runs at " << GOLDEN_DIRECTORY;
    if (!run.traced && GADEMO_BINARY_TRACES) GTEST_SKIP() << "gademo is built with traces on";
    const std::filesystem::path folder = std::filesystem::path(GOLDEN_DIRECTORY) / run.name;
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;

    scratch_directory directory;
    child_options options = program_in(directory.path(), words(run.arguments),
                                       run.traced ? GADEMO_TRACED_BINARY : GADEMO_BINARY);
    if (std::filesystem::exists(folder / "stdin")) options.stdin_text = read_file(folder / "stdin");
    options.frozen_time = run.time;
    const child_result result = run_child(options);

    const std::string expected_out = read_file(folder / "stdout");
    if (result.out != expected_out) {
        const std::vector<std::string> got = crlf_lines(result.out), want = crlf_lines(expected_out);
        std::size_t i = 0;
        while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
        ADD_FAILURE() << "stdout differs from line " << i + 1 << ":\n  got:  " << (i < got.size() ? got[i] : "(end)")
                      << "\n  want: " << (i < want.size() ? want[i] : "(end)");
    }
    EXPECT_EQ(std::to_string(result.exit_code()) + "\n", read_file(folder / "status"));
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(read_file(directory.path() / "GARESULT.DAT") == read_file(folder / "GARESULT.DAT"))
        << "GARESULT.DAT differs";
}

std::string test_name(const testing::TestParamInfo<golden_run>& info) {
    std::string name;
    bool upper = true;
    for (char c : info.param.name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return name;
}
INSTANTIATE_TEST_SUITE_P(Golden, GoldenRun, testing::ValuesIn(listed_runs()), test_name);

}  // namespace
