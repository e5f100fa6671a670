// garesult --compare on a real sweep: the verdict and the interval printed beside it agree.
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/child_process.hpp"
#include "support/scratch_directory.hpp"
#include "support/json_lines.hpp"

namespace {

// GNU parallel on the PATH, which gasweep runs the local jobs through.
bool have_parallel() {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((folder + "/parallel").c_str(), X_OK) == 0) return true;
    return false;
}

// The text after "key": in a JSON line, up to the next comma or brace.
std::string field(const std::string& line, const std::string& key) {
    const std::string at = "\"" + key + "\":";
    const std::size_t from = line.find(at);
    if (from == std::string::npos) return "";
    const std::size_t start = from + at.size();
    return line.substr(start, line.find_first_of(",}", start) - start);
}

// A grid of four population sizes and two mutation rates, 40 runs each from a fixed seed:
// settings that are worse than the best, and some that may be the best.
TEST(GaresultCompare, CallsARowWorseExactlyWhenItsRatioIntervalLiesAboveOne) {
    if (!have_parallel()) GTEST_SKIP() << "GNU parallel is not installed (Debian package parallel)";
    const scratch_directory dir, parallel_home;
    child_options sweep = program_in(dir.path(), {"-o", "s", "--seed", "2425", "--runs", "40", "-j", "4",
                                                  "K=10,30,100,300", "M=0.5,0.9", "E=30,100"},
                                     GASWEEP_BINARY);
    sweep.environment.push_back("PARALLEL_HOME=" + parallel_home.path().string());
    const child_result made = run_child(sweep);
    ASSERT_EQ(made.exit_code(), 0) << made.err;
    int worse = 0, open = 0;
    for (const char* unit : {"evaluations", "generations"}) {
        const child_result r =
            run_child(program_in(dir.path(), {"--compare", "--json", "--unit", unit, "s"}, GARESULT_BINARY));
        ASSERT_EQ(r.exit_code(), 0) << r.err;
        std::istringstream lines(json_records_text(r.out));
        int rows = 0;
        for (std::string line; std::getline(lines, line); ++rows) {
            const std::string low = field(line, "ratio_low"), verdict = field(line, "verdict");
            const bool distinguishable = field(line, "distinguishable") == "true";
            if (field(line, "best") == "true") {
                EXPECT_FALSE(distinguishable) << line;
                EXPECT_EQ(verdict, "\"best\"") << line;
                continue;
            }
            ASSERT_NE(low, "null") << "every setting of the grid has a known ratio: " << line;
            EXPECT_EQ(distinguishable, std::stod(low) > 1.0) << line;
            EXPECT_EQ(field(line, "may_be_best") == "true", !distinguishable) << line;
            EXPECT_EQ(verdict, distinguishable ? "\"worse\"" : "\"may be best\"") << line;
            EXPECT_EQ(field(line, "runs_needed") == "null", distinguishable) << "runs needed for the open ones: " << line;
            (distinguishable ? worse : open) += 1;
        }
        EXPECT_EQ(rows, 16) << r.out;
    }
    EXPECT_GT(worse, 0) << "the grid holds settings told apart";
    EXPECT_GT(open, 0) << "and settings that may be the best";
}

}  // namespace
