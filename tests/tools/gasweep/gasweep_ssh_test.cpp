// gasweep --sshloginfile against a real sshd on 127.0.0.1 (Debian's openssh-server),
// started with throwaway keys for the test and stopped after it. Skipped where sshd,
// GNU parallel or rsync is not installed.
#include <filesystem>

#include <gtest/gtest.h>

#include "tools/gasweep/daemon_fixture.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPair = 162;

TEST(GasweepSsh, RunsJobsOnTheListedMachinesAndBringsTheirResultsBack) {
    const std::vector<std::string> missing =
        tools_test::missing_programs({"sshd", "ssh", "ssh-keygen", "rsync", "parallel"});
    if (!missing.empty()) GTEST_SKIP() << "not installed: " << tools_test::joined(missing);
    const scratch_directory dir;
    fs::create_directory(dir.path() / "sshd");
    const std::string build = fs::path(GADEMO_BINARY).parent_path().string();
    const tools_test::daemon_fixture sshd(SSHD_FIXTURE, dir.file("sshd"), {build + ":/usr/bin:/bin"});
    if (!sshd.started()) GTEST_SKIP() << "sshd could not start here: " << sshd.start_result().err;
    const std::string login = sshd.start_result().out.substr(0, sshd.start_result().out.find('\n'));

    // Two job slots over ssh, one on this machine (':'), which parallel runs without ssh.
    write_file(dir.path() / "machines", "2/" + login + "\n1/:\n");
    child_options o = program_in(dir.path(), {"--sshloginfile", "machines", "--keep-logs", "--seed", "12", "-o", "s",
                                              "K=10,20", "E=50,100", "I=2"},
                                 GASWEEP_BINARY);
    // parallel's working folder for ':' lies in HOME, whatever PARALLEL_HOME says.
    o.environment = {"PARALLEL_HOME=" + dir.file("parallel-home"), "HOME=" + dir.file("home")};
    const child_result r = run_child(o);
    ASSERT_EQ(r.exit_code(), 0) << r.err;
    EXPECT_EQ(r.out, "4 of 4 jobs done; their results are in s/jobs; see them with: garesult --summary s\n");
    for (const char* job : {"0001", "0002", "0003", "0004"}) {
        const fs::path folder = dir.path() / "s" / "jobs" / job;
        EXPECT_EQ(read_file(folder / "GARESULT.DAT").size(), 2 * kPair) << job;
        EXPECT_EQ(read_file(folder / "console.log").rfind("Maximum # of generations", 0), 0u) << job;
    }
    EXPECT_NE(read_file(dir.path() / "s" / "joblog").find("\t" + login + "\t"), std::string::npos)
        << "jobs ran over ssh";
    // The seeds went with the jobs: a sweep of that seed here gives the same bytes.
    child_options here =
        program_in(dir.path(), {"--seed", "12", "-o", "here", "K=10,20", "E=50,100", "I=2"}, GASWEEP_BINARY);
    here.environment = o.environment;
    ASSERT_EQ(run_child(here).exit_code(), 0);
    for (const char* job : {"0001", "0002", "0003", "0004"})
        EXPECT_EQ(read_file(dir.path() / "s" / "jobs" / job / "GARESULT.DAT"),
                  read_file(dir.path() / "here" / "jobs" / job / "GARESULT.DAT"))
            << job;
    // parallel makes a working folder per job under .parallel/tmp; none stays behind.
    for (const char* side : {"sshd/home", "home"}) {
        const fs::path tmp = dir.path() / side / ".parallel" / "tmp";
        if (!fs::exists(tmp)) continue;
        for (const auto& entry : fs::directory_iterator(tmp))
            EXPECT_EQ(entry.path().filename(), "sshlogin") << entry.path() << " was left behind";
    }
}

// A race whose jobs run over ssh gives the files of the same race run here.
TEST(GasweepSsh, RacesOnTheListedMachines) {
    const std::vector<std::string> missing =
        tools_test::missing_programs({"sshd", "ssh", "ssh-keygen", "rsync", "parallel"});
    if (!missing.empty()) GTEST_SKIP() << "not installed: " << tools_test::joined(missing);
    const scratch_directory dir;
    fs::create_directory(dir.path() / "sshd");
    const std::string build = fs::path(GADEMO_BINARY).parent_path().string();
    const tools_test::daemon_fixture sshd(SSHD_FIXTURE, dir.file("sshd"), {build + ":/usr/bin:/bin"});
    if (!sshd.started()) GTEST_SKIP() << "sshd could not start here: " << sshd.start_result().err;
    const std::string login = sshd.start_result().out.substr(0, sshd.start_result().out.find('\n'));
    write_file(dir.path() / "machines", "4/" + login + "\n");
    const std::vector<std::string> race = {"--race", "--seed", "5", "--max-runs", "100", "K=30,40", "E=20"};
    std::vector<std::string> remote = race, local = race;
    remote.insert(remote.end(), {"--sshloginfile", "machines", "-o", "s"});
    local.insert(local.end(), {"-o", "here"});
    std::string closing;
    for (const auto* arguments : {&remote, &local}) {
        child_options o = program_in(dir.path(), *arguments, GASWEEP_BINARY);
        o.environment = {"PARALLEL_HOME=" + dir.file("parallel-home"), "HOME=" + dir.file("home")};
        const child_result r = run_child(o);
        ASSERT_EQ(r.exit_code(), 0) << r.err;
        if (closing.empty()) closing = r.out;
        EXPECT_EQ(r.out, closing);
    }
    EXPECT_NE(read_file(dir.path() / "s" / "joblog").find("\t" + login + "\t"), std::string::npos)
        << "jobs ran over ssh";
    EXPECT_EQ(read_file(dir.path() / "s" / "race.tsv"), read_file(dir.path() / "here" / "race.tsv"));
    for (const auto& entry : fs::directory_iterator(dir.path() / "here" / "jobs"))
        EXPECT_EQ(read_file(dir.path() / "s" / "jobs" / entry.path().filename() / "GARESULT.DAT"),
                  read_file(entry.path() / "GARESULT.DAT"))
            << entry.path().filename();
}

}  // namespace
