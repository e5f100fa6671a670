// gasweep --slurm under a real single-node Slurm (Debian's slurm-wlm and munge),
// started in a scratch folder for the test and stopped after it: the array script is
// submitted, its tasks run, and garesult reads what they left. Skipped where Slurm or
// munge is not installed or its daemons cannot start.
#include <chrono>
#include <signal.h>

#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "tools/gasweep/daemon_fixture.hpp"

namespace fs = std::filesystem;

namespace {

TEST(GasweepSlurmCluster, RunsTheArrayScriptAsOneTaskPerJob) {
    const std::vector<std::string> missing =
        tools_test::missing_programs({"munged", "mungekey", "slurmctld", "slurmd", "sbatch", "squeue", "sinfo"});
    if (!missing.empty()) GTEST_SKIP() << "not installed: " << tools_test::joined(missing);
    const scratch_directory dir;  // short enough for munge's unix socket
    // munged wants every folder above its socket passable by all.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                                    fs::perms::group_read | fs::perms::others_read);
    fs::create_directory(dir.path() / "slurm");
    const tools_test::daemon_fixture slurm(SLURM_FIXTURE, dir.file("slurm"), {});
    if (!slurm.started()) GTEST_SKIP() << "Slurm could not start here: " << slurm.start_result().err;
    const std::string build = fs::path(GADEMO_BINARY).parent_path().string();
    const std::vector<std::string> environment = {"SLURM_CONF=" + dir.file("slurm/slurm.conf"),
                                                  "PATH=" + build + ":/usr/bin:/bin:/usr/sbin:/sbin"};
    const auto run = [&](std::vector<std::string> arguments, const std::string& binary) {
        child_options o = program_in(dir.path(), std::move(arguments), binary);
        o.environment = environment;
        return run_child(o);
    };

    const child_result written =
        run({"--slurm", "--seed", "11", "-j", "2", "-o", "s", "K=10,20", "E=50,100", "I=2"}, GASWEEP_BINARY);
    ASSERT_EQ(written.exit_code(), 0) << written.err;
    ASSERT_EQ(written.out, "sbatch --chdir=s s/sweep.sbatch\n");
    const child_result submitted = run({"--parsable", "--chdir=s", "s/sweep.sbatch"}, "sbatch");
    ASSERT_EQ(submitted.exit_code(), 0) << submitted.err;
    const std::string id = submitted.out.substr(0, submitted.out.find_first_of(";\n"));

    // sbatch --wait polls slowly; squeue answers at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
    while (!run({"-h", "-j", id}, "squeue").out.empty()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the array job did not end";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const std::string completions = read_file(dir.path() / "slurm" / "jobcomp.txt");
    std::size_t completed = 0;
    for (std::size_t at = 0; (at = completions.find("JobState=COMPLETED", at)) != std::string::npos; ++at) ++completed;
    EXPECT_EQ(completed, 4u) << completions;

    const child_result collected = run({"--status", "-o", "s"}, GASWEEP_BINARY);
    EXPECT_EQ(collected.exit_code(), 0) << collected.err;
    EXPECT_EQ(collected.out, "4 of 4 jobs done; their results are in s/jobs; see them with: garesult --summary s\n");
    const child_result summary = run({"--summary", "--json", "s"}, GARESULT_BINARY);
    EXPECT_EQ(summary.exit_code(), 0) << summary.err;
    std::size_t rows = 0;
    for (std::size_t at = 0; (at = summary.out.find(",\"runs\":2,", at)) != std::string::npos; ++at) ++rows;
    EXPECT_EQ(rows, 4u) << "four settings of two runs each\n" << summary.out;

    // The nodes ran each experiment with its seed: a local sweep of that seed gives the same bytes.
    child_options local =
        program_in(dir.path(), {"--seed", "11", "-o", "here", "K=10,20", "E=50,100", "I=2"}, GASWEEP_BINARY);
    local.environment = {"PARALLEL_HOME=" + dir.file("parallel-home")};
    ASSERT_EQ(run_child(local).exit_code(), 0);
    for (const char* job : {"0001", "0002", "0003", "0004"})
        EXPECT_EQ(read_file(dir.path() / "s" / "jobs" / job / "GARESULT.DAT"),
                  read_file(dir.path() / "here" / "jobs" / job / "GARESULT.DAT"))
            << job;
}

// A race on Slurm: each round one array job that the driver waits for; killed while an
// array runs, the race is refused here and resumed on Slurm, which waits for that array
// instead of submitting the round again. The files are those of the same race run here.
TEST(GasweepSlurmCluster, RacesInRoundsOfArrayJobsAndWaitsForOneLeftRunning) {
    const std::vector<std::string> missing = tools_test::missing_programs(
        {"munged", "mungekey", "slurmctld", "slurmd", "sbatch", "squeue", "scancel", "sinfo", "parallel"});
    if (!missing.empty()) GTEST_SKIP() << "not installed: " << tools_test::joined(missing);
    const scratch_directory dir;
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                                    fs::perms::group_read | fs::perms::others_read);
    fs::create_directory(dir.path() / "slurm");
    const tools_test::daemon_fixture slurm(SLURM_FIXTURE, dir.file("slurm"), {});
    if (!slurm.started()) GTEST_SKIP() << "Slurm could not start here: " << slurm.start_result().err;
    const std::string build = fs::path(GADEMO_BINARY).parent_path().string();
    const auto in = [&](std::vector<std::string> arguments) {
        child_options o = program_in(dir.path(), std::move(arguments), GASWEEP_BINARY);
        o.environment = {"SLURM_CONF=" + dir.file("slurm/slurm.conf"), "PARALLEL_HOME=" + dir.file("parallel-home"),
                         "PATH=" + build + ":/usr/bin:/bin:/usr/sbin:/sbin"};
        return o;
    };
    // Two rounds: 300 runs of each of four settings, then the 100 more up to the most.
    const std::vector<std::string> race = {"--race", "--seed", "3", "--max-runs", "400", "K=30,40", "M=0.5,0.7", "E=20"};
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& more) {
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    ASSERT_EQ(run_child(in(with(race, {"-o", "here"}))).exit_code(), 0);

    child_process driver(in(with(race, {"--slurm", "-o", "s"})));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
    while (!fs::exists(dir.path() / "s" / "race-round.slurm") && driver.running()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no array was submitted";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    driver.send(SIGKILL);
    driver.wait();
    const child_result here = run_child(in({"--resume", "-o", "s"}));
    EXPECT_EQ(here.exit_code(), 2) << "a local resume while the array may run";
    EXPECT_NE(here.err.find("holds a sweep written for Slurm"), std::string::npos) << here.err;
    const child_result resumed = run_child(in({"--resume", "--slurm", "-o", "s"}));
    ASSERT_EQ(resumed.exit_code(), 0) << resumed.err;
    EXPECT_NE(resumed.err.find("may still run; waiting for it to end"), std::string::npos) << resumed.err;
    EXPECT_EQ(resumed.out.rfind("race over after 2 rounds: ", 0), 0u) << resumed.out;
    for (const char* gone : {"race-round.slurm", "race-round.jobs", "sweep.sbatch", "race-round.log"})
        EXPECT_FALSE(fs::exists(dir.path() / "s" / gone)) << gone;
    EXPECT_EQ(read_file(dir.path() / "s" / "race.tsv"), read_file(dir.path() / "here" / "race.tsv"));
    std::size_t jobs = 0;
    for (const auto& entry : fs::directory_iterator(dir.path() / "here" / "jobs")) {
        ++jobs;
        EXPECT_EQ(read_file(dir.path() / "s" / "jobs" / entry.path().filename() / "GARESULT.DAT"),
                  read_file(entry.path() / "GARESULT.DAT"))
            << entry.path().filename();
    }
    EXPECT_EQ(jobs, 4u * 16u);
}

}  // namespace
