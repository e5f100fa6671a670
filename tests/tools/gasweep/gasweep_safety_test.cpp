// gasweep under attack: links planted at the names it writes, folders that others can
// write or that lie inside another sweep, starts that fail or are interrupted, signals
// to gasweep alone, to its group and from a terminal, ignored signals, and the commands
// it prints, pasted into a shell for hostile folder names.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "sweep/runner.hpp"
#include "support/child_process.hpp"
#include "support/emulator.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPair = 162;  // the two 81-byte records of one experiment

// gasweep in the directory; GNU parallel keeps its files in a scratch home of its own.
child_options sweep_in(const fs::path& dir, std::vector<std::string> arguments,
                       std::vector<std::string> environment = {}) {
    static const scratch_directory parallel_home;
    child_options o = program_in(dir, std::move(arguments), GASWEEP_BINARY);
    o.environment = std::move(environment);
    o.environment.push_back("PARALLEL_HOME=" + parallel_home.path().string());
    return o;
}

#define REQUIRE_PARALLEL()                                \
    if (!sweep::find_program("parallel").has_value()) \
    GTEST_SKIP() << "GNU parallel is not installed (Debian package parallel)"

// A stand-in for gademo: a shell script with this body, made executable.
std::string fake_gademo(const scratch_directory& dir, const std::string& body) {
    const std::string path = dir.file("fake-gademo");
    write_file(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path;
}

// A job that records its process id in its folder, then waits until the sweep folder
// holds "go" (then it runs the real gademo); after ten minutes it gives up, so that a
// test that failed leaves nothing behind for long.
const char* const kWaitingJob =
    "echo $$ > pid.tmp && mv pid.tmp pid\n"
    "n=0; while [ ! -e ../../go ] && [ $n -lt 12000 ]; do sleep 0.05; n=$((n+1)); done\n"
    "exec " GADEMO_BINARY " \"$@\"\n";

// Waits until the condition holds; false after the limit, a guard against a hang that
// no loaded machine reaches.
bool wait_until(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(120)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The job folders whose job has recorded its process id.
std::vector<pid_t> job_pids(const fs::path& sweep) {
    std::vector<pid_t> pids;
    std::error_code error;
    for (const auto& job : fs::directory_iterator(sweep / "jobs", error)) {
        const std::string text = read_file(job.path() / "pid");
        if (!text.empty()) pids.push_back(std::stoi(text));
    }
    return pids;
}

// The state letter of a process in /proc (R, S, T for stopped, ...).
char state_of(pid_t pid) {
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && stat.size() > close + 2 ? stat[close + 2] : '?';
}

// Alive and not a zombie left to a parent that does not reap it.
bool running(pid_t pid) {
    const char state = state_of(pid);
    return state != '?' && state != 'Z';
}

// No process holds the sweep folder's lock (gasweep's jobs inherit it).
bool folder_free(const fs::path& sweep) {
    const int fd = ::open(sweep.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) ::close(fd);
    return free;
}

// After gasweep has ended: no job of it runs, the folder is free, and --resume takes it.
void expect_nothing_left(const scratch_directory& dir, const std::string& why) {
    const fs::path sweep = dir.path() / "s";
    for (const pid_t pid : job_pids(sweep)) EXPECT_FALSE(running(pid)) << why << ": job process " << pid;
    EXPECT_TRUE(folder_free(sweep)) << why << ": a process still holds the sweep folder";
    const child_result again = run_child(sweep_in(dir.path(), {"--resume", "--dry-run", "-o", "s"}));
    EXPECT_EQ(again.exit_code(), 0) << why << ": " << again.err;
}

// ---- links, folders others can write, folders inside sweeps ----------------------

TEST(GasweepLinks, NoFileIsWrittenThroughALinkPlantedAtItsName) {
    REQUIRE_PARALLEL();
    const scratch_directory dir;
    const fs::path victim = dir.path() / "victim";
    write_file(victim, "precious\n");
    const fs::path s = dir.path() / "s";
    fs::create_directory(s);
    fs::create_symlink(victim, s / "settings.tsv.tmp");
    fs::create_symlink(victim, s / "sweep.sbatch.tmp");
    child_result r = run_child(sweep_in(dir.path(), {"--slurm", "-o", "s", "I=1"}));
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    EXPECT_EQ(read_file(victim), "precious\n");
    EXPECT_NE(read_file(s / "settings.tsv").find("job\tK"), std::string::npos);
    EXPECT_NE(read_file(s / "sweep.sbatch").find("#SBATCH"), std::string::npos);

    // The job log: a link, or a file linked elsewhere, is refused before anything runs.
    const fs::path local = dir.path() / "l";
    fs::create_directory(local);
    fs::create_symlink(victim, local / "joblog");
    r = run_child(sweep_in(dir.path(), {"-o", "l", "I=1"}));
    EXPECT_EQ(r.exit_code(), 2);
    EXPECT_NE(r.err.find("l/joblog is not the job log of a sweep"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(local / "settings.tsv"));
    fs::remove(local / "joblog");
    r = run_child(sweep_in(dir.path(), {"-o", "l", "I=1"}));
    ASSERT_EQ(r.exit_code(), 0) << r.err;
    fs::remove(local / "joblog");
    fs::create_hard_link(victim, local / "joblog");
    r = run_child(sweep_in(dir.path(), {"--resume", "-o", "l"}));
    EXPECT_EQ(r.exit_code(), 0) << "nothing to run, nothing touched: " << r.err;
    fs::remove(local / "jobs" / "0001" / "GARESULT.DAT");
    r = run_child(sweep_in(dir.path(), {"--resume", "-o", "l"}));
    EXPECT_EQ(r.exit_code(), 2);
    EXPECT_NE(r.err.find("is not the job log of a sweep"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(victim), "precious\n");
}

TEST(GasweepFolder, RefusesFoldersOthersCanWriteAndFoldersInsideASweep) {
    REQUIRE_PARALLEL();
    const scratch_directory dir;
    for (const mode_t mode : {0777, 01777, 0775, 0757}) {
        const fs::path open = dir.path() / "open";
        fs::create_directory(open);
        ::chmod(open.c_str(), mode);
        const child_result r = run_child(sweep_in(dir.path(), {"-o", "open", "I=1"}));
        EXPECT_EQ(r.exit_code(), 2) << std::oct << mode;
        EXPECT_NE(r.err.find("open can be written by other users"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("chmod go-w open"), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_empty(open));
        fs::remove(open);
    }
    // A folder gasweep makes is its owner's alone, whatever the umask.
    child_options o = sweep_in(dir.path(), {"-o", "s", "I=1"});
    o.before_exec = [] { ::umask(0); };
    ASSERT_EQ(run_child(o).exit_code(), 0);
    for (const char* made : {"s", "s/jobs", "s/jobs/0001"})
        EXPECT_EQ(fs::status(dir.path() / made).permissions() & (fs::perms::group_write | fs::perms::others_write),
                  fs::perms::none)
            << made;
    for (const char* inner : {"s/jobs", "s/jobs/0001", "s/jobs/new/x", "s/jobs/0001/../../t"}) {
        const child_result r = run_child(sweep_in(dir.path(), {"-o", inner, "I=1"}));
        EXPECT_EQ(r.exit_code(), 2) << inner;
        EXPECT_NE(r.err.find("is inside the sweep folder"), std::string::npos) << inner << ": " << r.err;
    }
    EXPECT_FALSE(fs::exists(dir.path() / "s/jobs/new"));
    EXPECT_EQ(fs::file_size(dir.path() / "s/jobs/0001/GARESULT.DAT"), kPair);
}

TEST(GasweepSlurm, IsResumedLocallyOnlyWhenAskedExplicitly) {
    REQUIRE_PARALLEL();
    const scratch_directory dir;
    ASSERT_EQ(run_child(sweep_in(dir.path(), {"--slurm", "-o", "s", "I=1", "G=1,2"})).exit_code(), 0);
    write_file(dir.path() / "s/jobs/0001/keep", "a task's file\n");
    child_result r = run_child(sweep_in(dir.path(), {"--resume", "-o", "s"}));
    EXPECT_EQ(r.exit_code(), 2);
    EXPECT_NE(r.err.find("written for Slurm: resume it with --resume --slurm -o s, or, once its array job has ended, "
                         "on this machine with --resume --local -o s"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::exists(dir.path() / "s/jobs/0001/keep")) << "the tasks' folders are left alone";
    r = run_child(sweep_in(dir.path(), {"--resume", "--local", "-o", "s"}));
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    EXPECT_EQ(fs::file_size(dir.path() / "s/jobs/0002/GARESULT.DAT"), kPair);
}

// ---- starts that fail -----------------------------------------------------------

TEST(GasweepStart, AFailedStartLeavesNothingOrAFolderThatResumeCompletes) {
    REQUIRE_PARALLEL();
    const scratch_directory dir;
    // A size limit below settings.tsv: the write error is reported and nothing is left.
    child_options o = sweep_in(dir.path(), {"-o", "s", "I=1", "K=1:40:1"});
    o.before_exec = [] {
        const rlimit small{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &small);
    };
    child_result r = run_child(o);
    EXPECT_EQ(r.exit_code(), 2) << "not a signal death: " << r.status;
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.path() / "s"));
    // What an earlier start killed before settings.tsv left, an empty jobs folder, is taken.
    fs::create_directories(dir.path() / "s" / "jobs");
    r = run_child(sweep_in(dir.path(), {"-o", "s", "I=1"}));
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    fs::remove_all(dir.path() / "s");

    // Too few descriptors for parallel: said so; the folder made is resumed.
    o = sweep_in(dir.path(), {"-o", "s", "I=1", "K=1,2"});
    o.before_exec = [] {
        const rlimit few{10, 10};
        ::setrlimit(RLIMIT_NOFILE, &few);
    };
    r = run_child(o);
    EXPECT_EQ(r.exit_code(), 2);
    EXPECT_NE(r.err.find("too few file descriptors are free"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("not GNU parallel"), std::string::npos) << r.err;
    r = run_child(sweep_in(dir.path(), {"--resume", "-o", "s"}));
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    EXPECT_EQ(fs::file_size(dir.path() / "s/jobs/0002/GARESULT.DAT"), kPair);
}

// A small file system of its own (tmpfs; needs the right to mount), unmounted at the end.
class small_file_system {
public:
    explicit small_file_system(const fs::path& where, const std::string& size)
        : where_(where), mounted_(::mount("tmpfs", where.c_str(), "tmpfs", 0, size.c_str()) == 0) {}
    ~small_file_system() {
        if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    void resize(const std::string& size) const {
        ::mount("tmpfs", where_.c_str(), "tmpfs", MS_REMOUNT, size.c_str());
    }

private:
    fs::path where_;
    bool mounted_;
};

TEST(GasweepStart, AFullFileSystemLeavesNothingOrAFolderThatResumeCompletes) {
    REQUIRE_PARALLEL();
    const scratch_directory dir;
    const small_file_system full(dir.path(), "size=8k,nr_inodes=60");
    if (!full.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root outside a locked-down container)";
    // settings.tsv of 500 jobs does not fit: nothing is left.
    child_result r = run_child(sweep_in(dir.path(), {"-o", "s", "I=1", "K=1:500:1"}));
    EXPECT_EQ(r.exit_code(), 2);
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.path() / "s"));
    // 50 job folders do not fit: the folder is kept, and resumed once there is room.
    r = run_child(sweep_in(dir.path(), {"-o", "s", "I=1", "K=1:50:1"}));
    EXPECT_EQ(r.exit_code(), 2);
    EXPECT_NE(r.err.find("no job started; once the cause is gone, run again with --resume -o s"), std::string::npos)
        << r.err;
    full.resize("size=1m,nr_inodes=1000");
    r = run_child(sweep_in(dir.path(), {"--resume", "-o", "s"}));
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    EXPECT_NE(r.out.find("50 of 50 jobs done"), std::string::npos) << r.out;
}

TEST(GasweepStart, AnInterruptDuringABigStartLeavesAFolderThatResumeTakes) {
    REQUIRE_PARALLEL();
    // Stopped at different points of making 20000 job folders: at once, as settings.tsv
    // appears, and among the job folders.
    for (const int round : {0, 1, 2}) {
        const scratch_directory dir;
        child_process sweep(sweep_in(dir.path(), {"--yes", "-o", "s", "I=1", "K=1:1000:1", "G=1:20:1"}));
        if (round >= 1) wait_until([&] { return fs::exists(dir.path() / "s/settings.tsv"); });
        if (round == 2) wait_until([&] { return fs::exists(dir.path() / "s/jobs/00100"); });
        sweep.send(SIGINT);
        const child_result r = sweep.wait();
        if (!r.exited()) {
            // Only a signal before gasweep could take it: then nothing was made.
            EXPECT_EQ(round, 0) << "a bare signal death";
            EXPECT_FALSE(fs::exists(dir.path() / "s"));
            continue;
        }
        if (r.exit_code() != 130) continue;  // it got as far as the jobs: another test's case
        EXPECT_NE(r.err.find("stopped by signal 2"), std::string::npos) << r.err;
        if (!fs::exists(dir.path() / "s")) continue;  // stopped before settings.tsv: nothing left
        EXPECT_NE(r.err.find("run again with --resume -o s"), std::string::npos) << r.err;
        const child_result again = run_child(sweep_in(dir.path(), {"--resume", "--dry-run", "-o", "s"}));
        EXPECT_EQ(again.exit_code(), 0) << again.err;
        EXPECT_NE(again.out.find(" of 20000 jobs would run in s"), std::string::npos) << again.out;
    }
}

TEST(GasweepStart, RefusesWhatParallelCouldNotPassOrASweepCouldNotHold) {
    REQUIRE_PARALLEL();
    const scratch_directory dir;
    const std::string long_value(40000, '1');
    child_result r = run_child(sweep_in(dir.path(), {"-o", "s", "I=1", "G=" + long_value}));
    EXPECT_EQ(r.exit_code(), 2);
    EXPECT_NE(r.err.find("G value of 40000 bytes is longer than a job's command line can pass"), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir.path() / "s"));
    // Four values that parallel would quote beyond its limit, and the longest that pass.
    const std::string quotes(820, '\'');
    r = run_child(sweep_in(dir.path(), {"--dry-run", "-o", "s", "I=1", "G=" + quotes, "M=" + quotes, "C=" + quotes,
                                        "T=" + quotes}));
    EXPECT_EQ(r.exit_code(), 2);
    EXPECT_NE(r.err.find("G value of 820 bytes is longer"), std::string::npos) << r.err;
    const std::string fit = std::string(819, '\'') + ".";
    const std::string fake = fake_gademo(dir, "printf %s \"$2\" > ../../G\n");
    r = run_child(sweep_in(dir.path(), {"-o", "s", "I=1", "G=" + fit, "M=" + fit, "C=" + fit, "T=" + fit},
                           {"GASWEEP_GADEMO=" + fake}));
    EXPECT_EQ(r.err.find("Command line too long"), std::string::npos) << "nothing parallel refuses passes the check";
    EXPECT_EQ(read_file(dir.path() / "s/G"), fit)
        << r.err.substr(r.err.size() - std::min<std::size_t>(r.err.size(), 300));
    fs::remove_all(dir.path() / "s");

    // A settings.tsv edited to hold such a value, or more jobs than a sweep may have.
    const fs::path s = dir.path() / "s";
    fs::create_directories(s / "jobs");
    write_file(s / "settings.tsv", "job\tK\tG\tE\tM\tC\tT\tI\n0001\t1\t" + long_value + "\t1\t1\t1\t1\t1\n");
    r = run_child(sweep_in(dir.path(), {"--resume", "-o", "s"}));
    EXPECT_EQ(r.exit_code(), 2);
    EXPECT_NE(r.err.find("is longer than"), std::string::npos) << r.err;
    {
        std::ofstream big(s / "settings.tsv", std::ios::binary);
        big << "job\tK\tG\tE\tM\tC\tT\tI\n";
        for (unsigned long j = 1; j <= 1000001; ++j) {
            const std::string n = std::to_string(j);
            big << std::string(7 - n.size(), '0') << n << "\t1\t1\t1\t1\t1\t1\t1\n";
        }
    }
    r = run_child(sweep_in(dir.path(), {"--resume", "--yes", "-o", "s"}));
    EXPECT_EQ(r.exit_code(), 2);
    EXPECT_NE(r.err.find("it holds 1000001 jobs, more than a sweep may have (1000000)"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(s / "jobs"));

    r = run_child(sweep_in(dir.path(), {"-o", "t", "--sshloginfile", "/dev/stdin", "I=1"}));
    EXPECT_EQ(r.exit_code(), 2);
    EXPECT_NE(r.err.find("/dev/stdin is not a regular file"), std::string::npos) << r.err;
}

TEST(GasweepOutput, ReportsAWriteErrorOfEveryOutput) {
    const scratch_directory dir;
    for (const char* option : {"--help", "--version"}) {
        child_options o = sweep_in(dir.path(), {option});
        o.stdout_fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        const child_result r = run_child(o);
        ::close(o.stdout_fd);
        EXPECT_EQ(r.exit_code(), 2) << option;
        EXPECT_NE(r.err.find("gasweep: write error on standard output"), std::string::npos) << option << r.err;
    }
}

// ---- signals ----------------------------------------------------------------------

TEST(GasweepSignals, EndsOnlyAfterEveryJobItStartedHasEnded) {
    SKIP_UNDER_EMULATOR(
        "the emulator refuses PR_SET_CHILD_SUBREAPER, through which gasweep waits for its jobs' processes");
    REQUIRE_PARALLEL();
    // INT and TERM to gasweep alone (as a service manager sends them) and to its group,
    // at moments spread over the start of the jobs.
    struct Case {
        int signal;
        bool to_group;
    };
    for (const Case c : {Case{SIGTERM, false}, Case{SIGINT, false}, Case{SIGQUIT, false}, Case{SIGTERM, true},
                         Case{SIGINT, true}})
        for (const std::size_t started : {0u, 1u, 3u, 7u}) {
            const scratch_directory dir;
            const std::string fake = fake_gademo(dir, kWaitingJob);
            child_options o = sweep_in(dir.path(), {"-o", "s", "-j", "8", "I=1", "K=1:40:1"},
                                       {"GASWEEP_GADEMO=" + fake});
            o.before_exec = [] { ::setpgid(0, 0); };
            child_process sweep(o);
            const std::string why = std::string(strsignal(c.signal)) + (c.to_group ? " to the group" : "") +
                                    " after " + std::to_string(started) + " jobs";
            if (started == 0) wait_until([&] { return fs::exists(dir.path() / "s/joblog"); });
            else wait_until([&] { return job_pids(dir.path() / "s").size() >= started; });
            ::kill(c.to_group ? -sweep.pid() : sweep.pid(), c.signal);
            const child_result r = sweep.wait();
            EXPECT_EQ(r.exit_code(), 128 + c.signal) << why << ": " << r.err;
            expect_nothing_left(dir, why);
        }
}

TEST(GasweepSignals, ASignalIgnoredAtTheStartStaysIgnoredForTheWholeSweep) {
    REQUIRE_PARALLEL();
    // SIGHUP under nohup itself, and each of the three ignored by the parent.
    for (const auto& [ignored, nohup] : {std::pair{SIGHUP, true}, {SIGHUP, false}, {SIGINT, false}, {SIGTERM, false}}) {
        const scratch_directory dir;
        const std::string fake = fake_gademo(dir, kWaitingJob);
        // Two jobs at once of four: a parallel that heard the signal would not start the rest.
        const std::vector<std::string> arguments = {"-o", "s", "-j", "2", "I=1", "K=1:4:1"};
        child_options o = sweep_in(dir.path(), arguments, {"GASWEEP_GADEMO=" + fake});
        if (nohup) {
            o.binary = "nohup";
            o.arguments.insert(o.arguments.begin(), GASWEEP_BINARY);
        }
        o.before_exec = [ignored, nohup] {
            ::setpgid(0, 0);
            if (!nohup) ::signal(ignored, SIG_IGN);
        };
        child_process sweep(o);
        ASSERT_TRUE(wait_until([&] { return job_pids(dir.path() / "s").size() >= 2; }));
        ::kill(sweep.pid(), ignored);
        ::kill(-sweep.pid(), ignored);
        write_file(dir.path() / "s" / "go", "");
        const child_result r = sweep.wait();
        EXPECT_EQ(r.exit_code(), 0) << strsignal(ignored) << ": " << r.err;
        EXPECT_NE(r.out.find("4 of 4 jobs done"), std::string::npos) << strsignal(ignored) << ": " << r.out;
    }
}

// gasweep on a pseudo-terminal of its own (its controlling terminal), read all along so
// that no write to it waits.
class on_terminal {
public:
    on_terminal(const scratch_directory& dir, const std::string& gademo) {
        static const scratch_directory parallel_home;
        pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
            ::setenv("GASWEEP_GADEMO", gademo.c_str(), 1);
            ::setenv("PARALLEL_HOME", parallel_home.path().c_str(), 1);
            ::execl(GASWEEP_BINARY, "gasweep", "-o", "s", "-j", "8", "I=1", "K=1:40:1", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        reader_ = std::thread([this] {
            char buffer[4096];
            for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);)
                if (n > 0) screen_.append(buffer, static_cast<std::size_t>(n));
        });
    }
    ~on_terminal() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }
    pid_t pid() const { return pid_; }
    void type(const char* keys) const {
        ASSERT_EQ(::write(master_, keys, std::strlen(keys)), ssize_t(std::strlen(keys)));
    }
    // The wait status, once the terminal is closed and read to its end.
    int wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        ::close(master_);
        reader_.join();
        return status;
    }
    const std::string& screen() const { return screen_; }

private:
    pid_t pid_ = -1;
    int master_ = -1;
    bool reaped_ = false;
    std::thread reader_;
    std::string screen_;
};

// The state letters of a process and of all its descendants.
std::string states_of_tree(pid_t root) {
    std::vector<std::pair<pid_t, pid_t>> parents;  // (process, parent)
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name[0] < '1' || name[0] > '9') continue;
        const std::string stat = read_file(entry.path() / "stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos || stat.size() < close + 5) continue;
        parents.emplace_back(std::stoi(name), std::atoi(stat.c_str() + close + 4));
    }
    std::string states;
    std::vector<pid_t> todo = {root};
    while (!todo.empty()) {
        const pid_t p = todo.back();
        todo.pop_back();
        states += state_of(p);
        for (const auto& [child, parent] : parents)
            if (parent == p) todo.push_back(child);
    }
    return states;
}

TEST(GasweepSignals, ABreakTypedAtTheTerminalStopsTheSweepAndItsJobs) {
    SKIP_UNDER_EMULATOR(
        "the emulator refuses PR_SET_CHILD_SUBREAPER, through which gasweep waits for its jobs' processes");
    REQUIRE_PARALLEL();
    for (const std::size_t started : {1u, 5u}) {
        const scratch_directory dir;
        on_terminal sweep(dir, fake_gademo(dir, kWaitingJob));
        ASSERT_GT(sweep.pid(), 0);
        const bool ready = wait_until([&] { return job_pids(dir.path() / "s").size() >= started; });
        sweep.type("\x03");  // Ctrl-C
        const int status = sweep.wait();
        EXPECT_TRUE(ready);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status << sweep.screen();
        expect_nothing_left(dir, "Ctrl-C after " + std::to_string(started) + " jobs");
    }
}

TEST(GasweepSignals, ASuspendTypedAtTheTerminalSuspendsTheJobsUntilContinued) {
    REQUIRE_PARALLEL();
    const scratch_directory dir;
    on_terminal sweep(dir, fake_gademo(dir, kWaitingJob));
    ASSERT_GT(sweep.pid(), 0);
    ASSERT_TRUE(wait_until([&] { return job_pids(dir.path() / "s").size() >= 8; }));
    sweep.type("\x1a");  // Ctrl-Z
    // A job is suspended when its processes are stopped or wait for one that is (its
    // shell may wait for a stopped child in any kind of sleep).
    const auto all_stopped = [&] {
        if (state_of(sweep.pid()) != 'T') return false;
        for (const pid_t job : job_pids(dir.path() / "s")) {
            const std::string states = states_of_tree(job);
            if (states.find('T') == std::string::npos || states.find('R') != std::string::npos) return false;
        }
        return true;
    };
    std::string states;
    if (!wait_until(all_stopped)) {
        states = std::string("gasweep ") + state_of(sweep.pid());
        for (const pid_t job : job_pids(dir.path() / "s")) states += ", " + states_of_tree(job);
    }
    EXPECT_EQ(states, "") << "gasweep and its jobs are suspended";
    ::kill(sweep.pid(), SIGCONT);  // as fg does
    write_file(dir.path() / "s" / "go", "");
    const int status = sweep.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << sweep.screen();
    EXPECT_EQ(fs::file_size(dir.path() / "s/jobs/0040/GARESULT.DAT"), kPair);
}

// ---- the commands it prints -------------------------------------------------------

// Runs the command line in the shell, in the directory; the exit status.
int run_in_shell(const char* shell, const fs::path& dir, const std::string& command, const std::string& name) {
    child_options o = program_in(dir, {"-c", command}, shell);
    o.environment = {"NAME=" + name, "GASWEEP=" GASWEEP_BINARY,
                     "PATH=" + fs::path(GARESULT_BINARY).parent_path().string() + ":/usr/bin:/bin"};
    const child_result r = run_child(o);
    if (r.exit_code() != 0) ADD_FAILURE() << shell << " -c " << command << ":\n" << r.out << r.err;
    return r.exit_code();
}

// The text between two markers of the first line holding the first.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t start = text.find(from);
    if (start == std::string::npos) return "";
    const std::size_t end = text.find(to, start + from.size());
    return text.substr(start + from.size(), end == std::string::npos ? std::string::npos : end - start - from.size());
}

TEST(GasweepCommands, EveryPrintedCommandRunsWhenPastedIntoAShell) {
    REQUIRE_PARALLEL();
    const std::string names[] = {"my sweep", "-lead", "it's", "a\\b", "$(touch owned)", "tab\there", "new\nline",
                                 "caf\xC3\xA9", "--resume"};
    for (const std::string& name : names) {
        const scratch_directory dir;
        const bool printable = std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
        // bash for every name; a POSIX sh where no byte needs the $'...' form.
        std::vector<const char*> shells = {"/bin/bash"};
        if (printable) shells.push_back("/bin/sh");

        // A failing job: the hint to resume, then the summary of what was done.
        const std::string failing = fake_gademo(dir, "[ \"$2\" = 2 ] && exit 3\nexec " GADEMO_BINARY " \"$@\"\n");
        child_result r =
            run_child(sweep_in(dir.path(), {"--out=" + name, "I=1", "G=1,2"}, {"GASWEEP_GADEMO=" + failing}));
        ASSERT_EQ(r.exit_code(), 1) << r.err;
        const std::string resume = between(r.err, "run again with ", " to run the jobs");
        ASSERT_FALSE(resume.empty()) << r.err;
        for (const char* shell : shells) {
            run_in_shell(shell, dir.path(), "\"$GASWEEP\" --dry-run " + resume, name);
            const std::string summary = between(r.out, "see them with: ", "\n");
            run_in_shell(shell, dir.path(), summary + " >/dev/null", name);
        }
        EXPECT_FALSE(fs::exists(dir.path() / "owned"));

        // The Slurm submission, given to a stand-in for sbatch that checks its words.
        fs::remove_all(dir.path() / name);
        r = run_child(sweep_in(dir.path(), {"--slurm", "--out=" + name, "I=1"}));
        ASSERT_EQ(r.exit_code(), 0) << r.err;
        const std::string submit = r.out.substr(0, r.out.find('\n'));
        for (const char* shell : shells)
            run_in_shell(shell, dir.path(),
                         "sbatch() { case $1 in --chdir=*) d=${1#--chdir=} ;; *) exit 9 ;; esac; "
                         "[ \"$d\" -ef \"$NAME\" ] && [ \"$2\" -ef \"$NAME/sweep.sbatch\" ] || exit 8; }; " +
                             submit,
                         name);
    }
}

}  // namespace
