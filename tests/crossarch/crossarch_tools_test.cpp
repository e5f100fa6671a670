// A seeded sweep of 20 settings run twice, by this build's gasweep and gademo under the
// emulator and by the build machine's own, compared file by file (the job log's times
// left out); then every mode of both machines' garesult on it, byte for byte. The
// reader's figures are printed to 17 digits, so this holds only where the tools compute
// the same bits everywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;

struct machine {
    const char* name;
    std::string gademo, garesult, gasweep;
};

const machine kThisBuild{"this build", GADEMO_BINARY, GARESULT_BINARY, GASWEEP_BINARY};
const machine kBuildMachine{"the build machine", BUILD_MACHINE_GADEMO, BUILD_MACHINE_GARESULT,
                            BUILD_MACHINE_GASWEEP};

// Every regular file below the folder by its path in it, with its bytes; the job log
// holds start times and run times, which no two runs share, and commands.tsv when and
// how gasweep ran.
std::map<std::string, std::string> files_below(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file() || e.path().filename() == "joblog" || e.path().filename() == "commands.tsv") continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[fs::relative(e.path(), root).string()] = bytes.str();
    }
    return files;
}

// The output with the time it was made (the provenance's "date") left out.
std::string without_date(std::string text) {
    const std::string key = "\"date\":\"";
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        const std::size_t end = text.find('"', at + key.size());
        if (end != std::string::npos) text.erase(at + key.size(), end - at - key.size());
    }
    return text;
}

child_result run_sweep(const machine& m, const fs::path& folder) {
    child_options o = program_in(folder.parent_path(),
                                 {"-o", folder.filename().string(), "--seed", "2026", "-j", "4", "--trajectories",
                                  "--keep-logs", "K=10,30,100,300,1000", "M=0.5,0.9", "E=20,50", "I=4"},
                                 m.gasweep);
    o.environment.push_back("GASWEEP_GADEMO=" + m.gademo);
    return run_child(o);
}

class CrossSweep : public testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch = new scratch_directory;
        for (const machine* m : {&kThisBuild, &kBuildMachine}) {
            const child_result r = run_sweep(*m, scratch->path() / (m == &kThisBuild ? "here" : "there"));
            ASSERT_EQ(r.exit_code(), 0) << m->name << ": " << r.err;
        }
    }
    static void TearDownTestSuite() {
        delete scratch;
        scratch = nullptr;
    }
    static scratch_directory* scratch;
};
scratch_directory* CrossSweep::scratch = nullptr;

TEST_F(CrossSweep, GivesTheSameFilesOnBothMachines) {
    const auto here = files_below(scratch->path() / "here"), there = files_below(scratch->path() / "there");
    ASSERT_EQ(here.size(), there.size());
    EXPECT_GE(here.size(), 80u) << "settings, seeds, results, trajectories and logs of 20 jobs";
    for (const auto& [path, bytes] : here) {
        const auto other = there.find(path);
        ASSERT_NE(other, there.end()) << path;
        EXPECT_TRUE(bytes == other->second) << path << " differs";
    }
}

// Every mode and format of the reader, on one sweep, from both machines' garesult.
TEST_F(CrossSweep, EveryModeOfTheReaderGivesTheSameBytesOnBothMachines) {
    const std::vector<std::vector<std::string>> modes = {
        {},
        {"--csv"},
        {"--json"},
        {"--summary"},
        {"--summary", "--csv"},
        {"--summary", "--json"},
        {"--summary", "--csv", "--unit", "generations"},
        {"--compare"},
        {"--compare", "--csv"},
        {"--compare", "--json"},
        {"--check"},
        {"--ecdf"},
        {"--response", "K"},
        {"--response", "M"},
        {"--targets"},
        {"--targets", "--csv"},
        {"--targets", "--json"},
        {"--targets", "--ert", "--csv"},
        {"--targets=50,5,1", "--json"},
        {"--budget"},
        {"--budget", "--csv"},
        {"--budget", "--json"},
        {"--budget=100,1000,10000", "--csv"},
    };
    for (const std::vector<std::string>& mode : modes) {
        std::vector<std::string> arguments = mode;
        arguments.push_back("here");
        std::string shown;
        for (const std::string& a : mode) shown += " " + a;
        const child_result a = run_child(program_in(scratch->path(), arguments, kThisBuild.garesult));
        const child_result b = run_child(program_in(scratch->path(), arguments, kBuildMachine.garesult));
        EXPECT_EQ(a.exit_code(), b.exit_code()) << "garesult" << shown;
        EXPECT_TRUE(without_date(a.out) == without_date(b.out)) << "garesult" << shown << ": standard output differs";
        EXPECT_TRUE(a.err == b.err) << "garesult" << shown << ": standard error differs";
        if (mode != std::vector<std::string>{"--check"}) {
            EXPECT_FALSE(a.out.empty()) << "garesult" << shown;
        }
    }
}

// A race decides between rounds with the verdict's figures, so both machines must drop the
// same settings at the same rounds: this one's first drop has a ratio interval whose lower
// end is 1.001.
TEST(CrossRace, GivesTheSameRaceOnBothMachines) {
    const scratch_directory dir;
    std::map<std::string, std::string> files[2];
    std::string out[2], err[2];
    for (int i = 0; i < 2; ++i) {
        const machine& m = i == 0 ? kThisBuild : kBuildMachine;
        child_options o = program_in(dir.path(),
                                     {"--race", "--seed", "3", "--max-runs", "800", "K=20,25,30", "E=20", "-j", "4", "-o",
                                      i == 0 ? "here" : "there"},
                                     m.gasweep);
        o.environment.push_back("GASWEEP_GADEMO=" + m.gademo);
        const child_result r = run_child(o);
        ASSERT_EQ(r.exit_code(), 0) << m.name << ": " << r.err;
        files[i] = files_below(dir.path() / (i == 0 ? "here" : "there"));
        out[i] = r.out;
        err[i] = r.err;
    }
    EXPECT_EQ(out[0], out[1]);
    EXPECT_EQ(err[0], err[1]) << "the drops with their evidence";
    EXPECT_NE(err[0].find("K=20 out at 400 runs"), std::string::npos) << err[0];
    ASSERT_EQ(files[0].size(), files[1].size());
    for (const auto& [path, bytes] : files[0]) {
        const auto other = files[1].find(path);
        ASSERT_NE(other, files[1].end()) << path;
        EXPECT_TRUE(bytes == other->second) << path << " differs";
    }
}

}  // namespace
