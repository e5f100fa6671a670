// The reference whole runs under tests/e2e/golden: each is run again in an empty directory
// at its frozen time and must match byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <ostream>

#include "e2e/run_output.hpp"
#include "support/child_process.hpp"

namespace {

// One reference run. The name is also the folder below GOLDEN_DIRECTORY and, through test_name,
// the name of the test.
struct golden_run {
    std::string name;
    std::string time;       // HH:MM:SS.cc
    std::string arguments;  // empty when the run prompts
    // Selects GADEMO_TRACED_BINARY in place of GADEMO_BINARY.
    bool traced = false;
};

// The runs of the folder's README table.
const std::vector<golden_run>& listed_runs() {
    // A local static is built on the first call, so the list is complete whoever asks first, and
    // the returned reference stays valid.
    static const std::vector<golden_run> runs = {
        {"readme-example", "10:11:12.34", "100 3.14159 100 0.9 0.5 0.95 3"},
        {"negative-goal-to-limit", "01:02:03.04", "10 -2.5 20 0.9 0.5 0.95 1"},
        {"one-member", "07:08:09.10", "1 3.14 2 0.9 0.5 0.95 2"},
        {"prompts", "23:59:59.99", ""},
        {"traces", "12:00:00.01", "6 3.14 4 0.9 0.5 0.95 1", true},
    };
    return runs;
}

// A reference folder added without a row here would never be run.
TEST(GoldenRuns, EveryFolderIsListed) {
    std::vector<std::string> folders;
    for (const auto& entry : std::filesystem::directory_iterator(GOLDEN_DIRECTORY))
        if (entry.is_directory()) folders.push_back(entry.path().filename().string());
    std::vector<std::string> listed;
    for (const golden_run& run : listed_runs()) listed.push_back(run.name);
    // Directory iteration has no defined order, so both lists are sorted before they are compared.
    // Equality works both ways: a row without a folder fails too.
    std::sort(folders.begin(), folders.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(folders, listed);
}

void PrintTo(const golden_run& run, std::ostream* os) { *os << run.name; }

class GoldenRun : public testing::TestWithParam<golden_run> {};

// The seed a clock reading "HH:MM:SS.cc" gives, as GADEMO_SEEDS takes it.
std::string seed_of_time(const std::string& time) {
    const int hour = std::stoi(time.substr(0, 2)), minute = std::stoi(time.substr(3, 2));
    const int second = std::stoi(time.substr(6, 2)), hundredths = std::stoi(time.substr(9, 2));
    const std::uint32_t seed = static_cast<std::uint32_t>(second * 256 + hundredths) << 16 |
                               static_cast<std::uint32_t>(hour * 256 + minute);
    return std::to_string(seed);
}

// Frozen at its time, or on the real clock with the seed of that time for every experiment
// (more seeds than experiments: the rest are ignored).
void expect_reproduced(const golden_run& run, bool seeded) {
    if (!run.traced && GADEMO_BINARY_TRACES) GTEST_SKIP() << "gademo is built with traces on";
    const std::filesystem::path folder = std::filesystem::path(GOLDEN_DIRECTORY) / run.name;
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;

    scratch_directory directory;
    child_options options = program_in(directory.path(), words(run.arguments),
                                       run.traced ? GADEMO_TRACED_BINARY : GADEMO_BINARY);
    if (std::filesystem::exists(folder / "stdin")) options.stdin_text = read_file(folder / "stdin");
    if (seeded) {
        std::string seeds;
        for (int n = 0; n < 100; ++n) seeds += seed_of_time(run.time) + " ";
        options.environment.push_back("GADEMO_SEEDS=" + seeds);
    } else {
        options.frozen_time = run.time;
    }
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

TEST_P(GoldenRun, ReproducesOutputStatusAndResultsFile) { expect_reproduced(GetParam(), false); }

TEST_P(GoldenRun, IsReproducedFromTheSeedOfItsClockReading) { expect_reproduced(GetParam(), true); }

// Turns a folder name into a name googletest accepts, since hyphens are not allowed there:
// "readme-example" becomes "ReadmeExample". Names that differ only in punctuation would collide,
// and googletest requires unique ones.
std::string test_name(const testing::TestParamInfo<golden_run>& info) {
    std::string name;
    bool upper = true;
    for (char c : info.param.name) {
        // isalnum and toupper are undefined for negative values, hence the casts to unsigned char.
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
