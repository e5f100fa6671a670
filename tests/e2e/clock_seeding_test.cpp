// Clock seeding across processes: runs started together on one machine never seed two
// experiments from the same reading, a frozen clock still gives the reference runs, and
// whatever stands at the record's name never breaks a run.
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "e2e/gademo_run.hpp"
#include "e2e/run_output.hpp"

namespace {

child_options in_runtime(const scratch_directory& runtime, const std::filesystem::path& directory,
                         const std::string& arguments) {
    child_options o = program_in(directory, words(arguments));
    o.environment.push_back("XDG_RUNTIME_DIR=" + runtime.path().string());
    return o;
}

// Two experiments with different seeds could print the same lines only by a coincidence
// beyond reach with so many generations, so distinct output means distinct readings.
TEST(ClockSeeding, FifteenRunsStartedTogetherSeedEveryExperimentFromItsOwnReading) {
    SKIP_IF_BINARY_TRACES();
    scratch_directory runtime;
    std::vector<std::unique_ptr<scratch_directory>> folders;
    std::vector<std::unique_ptr<child_process>> runs;
    for (int p = 0; p < 15; ++p) {
        folders.push_back(std::make_unique<scratch_directory>());
        runs.push_back(std::make_unique<child_process>(
            in_runtime(runtime, folders.back()->path(), "10 3.14159 300 0.9 0.5 0.95 10")));
    }
    std::set<std::string> distinct;
    std::size_t experiments = 0;
    std::string said;  // what the runs said on standard error
    for (auto& run : runs) {
        const child_result r = run->wait();
        ASSERT_EQ(r.exit_code(), 0) << r.err;
        said += r.err;
        for (const std::string& slice : experiment_slices(r.out)) {
            ++experiments;
            distinct.insert(slice);
        }
    }
    EXPECT_EQ(experiments, 150u);
    EXPECT_EQ(distinct.size(), 150u) << "experiments of runs started together repeat each other; the runs said:\n"
                                     << said;
}

// Under a frozen clock every run waits the same bounded while and seeds as before, even
// when runs at the same frozen time share the record.
TEST(ClockSeeding, RunsAtOneFrozenTimeStillGiveTheReferenceRun) {
    SKIP_IF_BINARY_TRACES();
    const std::filesystem::path golden = std::filesystem::path(GOLDEN_DIRECTORY) / "readme-example";
    scratch_directory runtime;
    std::vector<std::unique_ptr<scratch_directory>> folders;
    std::vector<std::unique_ptr<child_process>> runs;
    for (int p = 0; p < 4; ++p) {
        folders.push_back(std::make_unique<scratch_directory>());
        child_options o = in_runtime(runtime, folders.back()->path(), "100 3.14159 100 0.9 0.5 0.95 3");
        o.frozen_time = "10:11:12.34";
        runs.push_back(std::make_unique<child_process>(o));
    }
    for (std::size_t p = 0; p < runs.size(); ++p) {
        const child_result r = runs[p]->wait();
        EXPECT_EQ(r.exit_code(), 0);
        EXPECT_TRUE(r.out == read_file(golden / "stdout")) << "run " << p;
        EXPECT_TRUE(read_file(folders[p]->path() / "GARESULT.DAT") == read_file(golden / "GARESULT.DAT")) << "run " << p;
    }
}

TEST(ClockSeeding, ARecordThatCannotBeUsedLeavesTheRunAsItWas) {
    SKIP_IF_BINARY_TRACES();
    const std::pair<const char*, const char*> kPlanted[] = {
        {"fifo", "it is not a regular file"}, {"link", "it is a symbolic link"}, {"folder", "it is a folder"}};
    for (const auto& [planted, says] : kPlanted) {
        SCOPED_TRACE(planted);
        scratch_directory runtime, folder;
        const std::string record = runtime.file("gademo-clock-readings");
        const std::string kind = planted;
        const int made = kind == "fifo"   ? ::mkfifo(record.c_str(), 0600)
                         : kind == "link" ? ::symlink("/dev/zero", record.c_str())
                                          : ::mkdir(record.c_str(), 0700);
        ASSERT_EQ(made, 0);
        child_process run(in_runtime(runtime, folder.path(), "1000 3.14 1 0.9 0.5 0.95 3"));
        const child_result r = run.wait(std::chrono::seconds(20));
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_code(), 0);
        EXPECT_EQ(experiment_slices(r.out).size(), 3u);
        EXPECT_EQ(runtime.entries(), std::vector<std::string>{"gademo-clock-readings"});
        EXPECT_EQ(r.err, "gademo: clock record \"" + record + "\" not used: " + says +
                             "; runs started in the same hundredth of a second may seed alike\n")
            << "said once, for the run";
    }
}

TEST(ClockSeeding, GivenSeedsLeaveTheRecordAlone) {
    scratch_directory runtime, folder;
    child_options o = in_runtime(runtime, folder.path(), "1000 3.14 1 0.9 0.5 0.95 2");
    o.environment.push_back("GADEMO_SEEDS=1 2");
    EXPECT_EQ(run_child(o).exit_code(), 0);
    EXPECT_TRUE(runtime.entries().empty());
    // Clock seeding makes it.
    EXPECT_EQ(run_child(in_runtime(runtime, folder.path(), "1000 3.14 1 0.9 0.5 0.95 2")).exit_code(), 0);
    EXPECT_EQ(runtime.entries(), std::vector<std::string>{"gademo-clock-readings"});
}

}  // namespace
