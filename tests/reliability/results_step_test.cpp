// The results step under attack: a stalled console, signals and kills at random moments,
// a lock held by another process, a directory that cannot be listed, an ignored break.
// The pair of records is in the file whole or not at all, and nobody waits on a console.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <grp.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "driver/params.hpp"
#include "driver/results_file.hpp"
#include "reliability/process_waits.hpp"
#include "reliability/result_records.hpp"
#include "reliability/terminal.hpp"
#include "support/child_process.hpp"
#include "support/emulator.hpp"

namespace reliability {
namespace {

using namespace std::chrono_literals;

constexpr char kLimitLine[] = "Maximum # of generations =    0.256\r\n";

std::size_t file_size(const std::string& path) { return read_file(path).size(); }

void no_core_files() {
    const struct rlimit none {0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
}

// Whole records in pairs: a parameter record, then its outcome record.
void expect_whole_pairs(const std::string& bytes, std::size_t pairs) {
    const results_content content = read_results(bytes);
    EXPECT_EQ(content.invalid, 0u);
    EXPECT_EQ(content.tail, 0u) << "a part of a pair";
    ASSERT_EQ(content.texts.size(), 2 * pairs);
    for (std::size_t i = 0; i < content.texts.size(); ++i)
        EXPECT_EQ(content.texts[i].rfind("K:", 0) == 0, i % 2 == 0) << "record " << i << " out of its pair";
}

struct stalled_case {
    const char* name;
    int signal;
    int exit_code;  // -1 when the signal itself ends the program
};

class SignalDuringAStalledEcho : public testing::TestWithParam<stalled_case> {};

// The program is held in the echo of its pair by a terminal that takes nothing (XOFF).
// The pair is in the file and the file is closed, so another process appends meanwhile;
// the signal then ends the held program at once.
TEST_P(SignalDuringAStalledEcho, NeitherHoldsTheLockNorResistsTheSignal) {
    const stalled_case& c = GetParam();
    scratch_directory dir;
    const std::string results = dir.file("garesult.dat");
    locked_results_file lock(results);
    terminal tty;
    child_options o = program_in(dir.path(), quick_run(1));
    o.stdout_fd = tty.slave();
    o.before_exec = no_core_files;
    child_process held(o);
    tty.close_slave();

    ASSERT_TRUE(tty.read_until(kLimitLine));
    tty.type(kXoff);
    ASSERT_TRUE(eventually([&] { return !tty.takes_output(); })) << "output never stopped";
    lock.release();
    ASSERT_TRUE(eventually([&] { return file_size(results) == 2 * RECORD_SIZE; })) << "the pair never came";

    const child_result other = child_process(program_in(dir.path(), quick_run(3))).wait();
    EXPECT_FALSE(other.timed_out);
    EXPECT_EQ(other.exit_code(), 0) << "another process could not append";
    ASSERT_TRUE(held.running());

    held.send(c.signal);
    if (c.signal == SIGXFSZ) {  // ignored by the program: it goes on once the terminal does
        ASSERT_TRUE(eventually([&] { return signal_settled(held.pid(), SIGXFSZ); }));
        EXPECT_TRUE(held.running()) << "the signal ended the program";
        tty.type(kXon);
    }
    const child_result r = held.wait();
    EXPECT_FALSE(r.timed_out);
    if (c.exit_code < 0) {
        EXPECT_EQ(r.signal(), c.signal);
    } else {
        EXPECT_EQ(r.exit_code(), c.exit_code);
    }
    if (c.signal == SIGINT) {
        EXPECT_EQ(r.err, "gademo: write error: output stalled\n") << "the break text could not be shown";
    }
    const std::string shown = tty.read_to_end();
    EXPECT_EQ(echoed_records(shown).size(), c.signal == SIGXFSZ ? 2u : 0u) << shown;
    expect_whole_pairs(read_file(results), 4);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringAStalledEcho,
                         testing::Values(stalled_case{"Interrupt", SIGINT, 255}, stalled_case{"Terminate", SIGTERM, -1},
                                         stalled_case{"Hangup", SIGHUP, -1}, stalled_case{"Quit", SIGQUIT, -1},
                                         stalled_case{"BrokenPipe", SIGPIPE, -1},
                                         stalled_case{"FileSizeLimit", SIGXFSZ, 0}),
                         [](const testing::TestParamInfo<stalled_case>& info) { return std::string(info.param.name); });

// Signals that arrive while the pair is written: the file layer raises the signal inside
// the write, in a child process running the program's main sequence.
int raised_signal = 0;
bool write_short = false;
file_layer real_layer;

file_layer raising_layer() {
    file_layer l = real_layer;
    l.write = [](int fd, const void* data, unsigned long length) -> long {
        if (!write_short) {
            ::raise(raised_signal);  // before the write: a signal not held ends the program here
            return real_layer.write(fd, data, length);
        }
        const long n = real_layer.write(fd, data, length / 2 + 7);  // a parameter record and a part
        ::raise(raised_signal);  // before the cut-back: a signal not held leaves the part behind
        return n;
    };
    return l;
}

struct raised_run {
    int status = -1;
    std::string out;
};

raised_run run_raising(const std::string& directory, int signal, bool short_write) {
    scratch_directory capture;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(capture.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        for (int sig : HELD_SIGNALS) ::signal(sig, SIG_DFL);
        no_core_files();
        raised_signal = signal;
        write_short = short_write;
        real_layer = system_file_layer();
        set_file_layer(raising_layer());
        const std::vector<std::string> args = quick_run(1);
        std::vector<const char*> argv{"gademo"};
        for (const std::string& a : args) argv.push_back(a.c_str());
        ::_exit(run_program(static_cast<int>(argv.size()), argv.data()));
    }
    raised_run run;
    ::waitpid(pid, &run.status, 0);
    run.out = read_file(capture.file("out"));
    return run;
}

class SignalDuringTheWrite : public testing::TestWithParam<int> {};

TEST_P(SignalDuringTheWrite, WaitsUntilThePairIsInTheFileOrCutBack) {
    const int sig = GetParam();
    for (const bool short_write : {false, true}) {
        SCOPED_TRACE(short_write ? "short write" : "whole write");
        scratch_directory dir;
        const std::string earlier = records_bytes({"K:1 an earlier pair", "Achieved goal in an earlier run"});
        write_file(dir.file("garesult.dat"), earlier);
        const raised_run r = run_raising(dir.path(), sig, short_write);
        const std::string after = read_file(dir.file("garesult.dat"));
        EXPECT_EQ(after.substr(0, earlier.size()), earlier);
        expect_whole_pairs(after, short_write ? 1 : 2);
        if (short_write) {
            // The runtime error report comes first unless the signal ends the program.
            if (sig == SIGINT || sig == SIGXFSZ) {
                EXPECT_EQ(WEXITSTATUS(r.status), 101);
            } else {
                EXPECT_EQ(WTERMSIG(r.status), sig);
            }
            EXPECT_TRUE(echoed_records(r.out).empty());
        } else if (sig == SIGINT) {
            EXPECT_EQ(WEXITSTATUS(r.status), 255);
            EXPECT_TRUE(r.out.ends_with(std::string(kLimitLine) + "^C\r\n")) << r.out;
        } else if (sig == SIGXFSZ) {
            EXPECT_EQ(WEXITSTATUS(r.status), 0);
            EXPECT_EQ(echoed_records(r.out).size(), 2u);
        } else {
            ASSERT_TRUE(WIFSIGNALED(r.status)) << "status " << r.status;
            EXPECT_EQ(WTERMSIG(r.status), sig);
            EXPECT_TRUE(echoed_records(r.out).empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(HeldSignals, SignalDuringTheWrite, testing::ValuesIn(HELD_SIGNALS),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

// What a run killed at any moment may leave after the whole pairs: nothing, or the start
// of the next pair that a SIGKILL cut short inside its single write (the system may end
// it at a page boundary), which the next run writes over. A signal the program holds
// never leaves one. Returns the bytes of that start.
std::size_t torn_start(const std::string& bytes) {
    const std::size_t pair = 2 * RECORD_SIZE;
    const std::size_t whole = bytes.size() / pair * pair;
    expect_whole_pairs(bytes.substr(0, whole), whole / pair);
    const std::size_t rest = bytes.size() - whole;
    if (rest >= RECORD_SIZE) {
        const results_content parameter = read_results(bytes.substr(whole, RECORD_SIZE));
        EXPECT_TRUE(parameter.texts.size() == 1 && parameter.texts[0].rfind("K:", 0) == 0)
            << "an outcome record without its parameter record";
    }
    return rest;
}

// Kills at random moments of the results step: each run waits for the test's lock, the
// lock is released, and the kill follows after a random delay of up to a millisecond,
// while the run writes, closes and echoes on a terminal. No kill leaves an orphan record:
// what a kill leaves is whole pairs, then at most a pair cut short by a SIGKILL, which the
// next run writes over. The verdict comes from the file after each run, never from how
// long anything took: on a busy machine the kills only land at other moments.
TEST(RandomKills, NeverLeaveAnOrphanRecord) {
    scratch_directory dir;
    const std::string results = dir.file("garesult.dat");
    terminal tty;
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay_us(0, 1000);
    struct round {
        int signal;
        int runs;
    };
    int died_by_it = 0, torn = 0;
    for (const round& r : {round{SIGKILL, 300}, round{SIGQUIT, 50}, round{SIGUSR1, 50}}) {
        for (int run = 0; run < r.runs; ++run) {
            SCOPED_TRACE(std::string(sigabbrev_np(r.signal)) + " run " + std::to_string(run));
            const std::size_t torn_before = torn_start(read_file(results));
            locked_results_file lock(results);
            child_options o = program_in(dir.path(), quick_run(1));
            o.stdout_fd = tty.slave();
            o.before_exec = no_core_files;
            child_process child(o);
            ASSERT_TRUE(eventually([&] { return waits_for_a_lock(child.pid()); }));
            lock.release();
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(delay_us(random));
            while (std::chrono::steady_clock::now() < until) {
            }
            child.send(r.signal);
            const child_result ended = child.wait();
            ASSERT_FALSE(ended.timed_out);
            if (ended.signal() == r.signal) ++died_by_it;
            tty.shown();  // keeps the terminal from filling up
            const std::size_t left = torn_start(read_file(results));
            if (r.signal != SIGKILL) {
                EXPECT_LE(left, torn_before) << "a held signal cut a pair short";
            }
            if (left != 0 && left != torn_before) ++torn;
            if (testing::Test::HasFailure()) return;
        }
    }
    // One more run writes over what the last kill left.
    const child_result last = run_child(program_in(dir.path(), quick_run(1)));
    EXPECT_EQ(last.exit_code(), 0);
    const std::string bytes = read_file(results);
    EXPECT_EQ(torn_start(bytes), 0u);
    std::printf("400 kills: %d ended the run, %d cut a pair short, %zu pairs written whole\n", died_by_it, torn,
                bytes.size() / (2 * RECORD_SIZE));
}

// A process holding the lock makes the program wait: what it has shown so far is on
// the console, and after a second standard error says which file it waits for.
TEST(WaitForTheLock, FlushesTheConsoleAndSaysWhatItWaitsFor) {
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "a reader holds it" : "a writer holds it");
        scratch_directory dir;
        const std::string results = dir.file("garesult.dat");
        locked_results_file lock(results, shared);
        scratch_directory capture;
        child_options o = program_in(dir.path(), quick_run(1));
        o.stderr_fd = ::open(capture.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        child_process child(o);
        ::close(o.stderr_fd);
        ASSERT_TRUE(eventually([&] { return waits_for_a_lock(child.pid()); }));
        EXPECT_EQ(child.out_so_far(), kLimitLine) << "the console was not flushed before the wait";
        const std::string message = "gademo: garesult.dat is locked by another process; waiting\n";
        ASSERT_TRUE(eventually([&] { return read_file(capture.file("err")) == message; }));
        lock.release();
        const child_result r = child.wait();
        EXPECT_EQ(r.exit_code(), 0);
        EXPECT_EQ(read_file(capture.file("err")), message) << "said once";
        expect_whole_pairs(read_file(results), 1);
    }
}

TEST(WaitForTheLock, EndsOnABreakAfterTheMessage) {
    scratch_directory dir;
    const std::string results = dir.file("garesult.dat");
    locked_results_file lock(results);
    scratch_directory capture;
    child_options o = program_in(dir.path(), quick_run(1));
    o.stderr_fd = ::open(capture.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    child_process child(o);
    ::close(o.stderr_fd);
    ASSERT_TRUE(eventually([&] { return !read_file(capture.file("err")).empty(); }));
    child.send(SIGINT);
    const child_result r = child.wait();
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code(), 255);
    EXPECT_EQ(r.out, std::string(kLimitLine) + "^C\r\n");
    EXPECT_EQ(file_size(results), 0u);
}

// A SIGALRM sent by someone else while the program waits is not taken for the wait's own
// timer: it ends the program, as it would at any other moment before the write.
TEST(WaitForTheLock, AnAlarmFromOutsideStillEndsTheProgram) {
    scratch_directory dir;
    const std::string results = dir.file("garesult.dat");
    locked_results_file lock(results);
    child_process child(program_in(dir.path(), quick_run(1)));
    ASSERT_TRUE(eventually([&] { return waits_for_a_lock(child.pid()); }));
    child.send(SIGALRM);
    const child_result r = child.wait();
    EXPECT_EQ(r.signal(), SIGALRM);
    EXPECT_EQ(file_size(results), 0u);
}

// A directory that can be written but not listed (mode 733, run by another user, since
// permission bits do not stop root): only "garesult.dat" and "GARESULT.DAT" can be found
// there, by their exact names, and no file is ever created beside an unseen spelling.
struct unlistable_case {
    const char* name;
    const char* existing;  // the results file already there, if any
    int status;
    bool appended;
};

class UnlistableDirectory : public testing::TestWithParam<unlistable_case> {};

TEST_P(UnlistableDirectory, UsesOnlyTheExactNamesAndCreatesNothing) {
    const unlistable_case& c = GetParam();
    scratch_directory dir;
    const std::string earlier = records_bytes({"K:1 an earlier pair", "Achieved goal in an earlier run"});
    if (c.existing != nullptr) {
        write_file(dir.file(c.existing), earlier);
        ::chmod(dir.file(c.existing).c_str(), 0666);
    }
    const bool as_root = ::geteuid() == 0;
    // As root, run as nobody in a directory open to everyone but for listing; otherwise
    // the directory's owner may write and enter it but not list it.
    ASSERT_EQ(::chmod(dir.path().c_str(), as_root ? 0733 : 0333), 0);
    child_options o = program_in(dir.path(), quick_run(1));
    if (as_root) {
        o.before_exec = [] {
            const gid_t nobody_group = 65534;
            if (::setgroups(1, &nobody_group) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(125);
        };
    }
    const child_result r = run_child(o);
    ::chmod(dir.path().c_str(), 0700);
    if (r.exit_code() == 125) GTEST_SKIP() << "could not run as another user";
    ASSERT_NE(r.exit_code(), 126) << "the child could not enter the directory";

    EXPECT_EQ(r.exit_code(), c.status) << r.out << r.err;
    std::vector<std::string> expected_entries;
    if (c.existing != nullptr) expected_entries.push_back(c.existing);
    EXPECT_EQ(dir.entries(), expected_entries) << "a file was created";
    if (c.existing != nullptr) {
        const std::string after = read_file(dir.file(c.existing));
        EXPECT_EQ(after.substr(0, earlier.size()), earlier);
        expect_whole_pairs(after, c.appended ? 2 : 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnlistableDirectory,
    testing::Values(unlistable_case{"ExactName", "garesult.dat", 0, true},
                    unlistable_case{"CreatedName", "GARESULT.DAT", 0, true},
                    unlistable_case{"OtherSpelling", "garesult.DAT", 103, false},
                    unlistable_case{"NoFileYet", nullptr, 103, false}),
    [](const testing::TestParamInfo<unlistable_case>& info) { return std::string(info.param.name); });

// The SIGINT disposition in /proc: "SigIgn:" and "SigCgt:" are hexadecimal masks.
bool interrupt_in_mask(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) != 0) continue;
        const unsigned long long mask = std::stoull(line.substr(field.size()), nullptr, 16);
        return (mask >> (SIGINT - 1)) & 1u;
    }
    return false;
}

// A program started with SIGINT ignored (a background job of a script) keeps it so: a
// break at the prompt changes nothing, and the typed answers still run.
TEST(IgnoredInterrupt, StaysIgnored) {
    SKIP_UNDER_EMULATOR("the mask of ignored signals in /proc is the emulator's");
    scratch_directory dir;
    int answers[2];
    ASSERT_EQ(::pipe(answers), 0);
    child_options o = program_in(dir.path(), {});
    o.stdin_fd = answers[0];
    o.before_exec = [] { ::signal(SIGINT, SIG_IGN); };
    child_process child(o);
    ::close(answers[0]);
    ASSERT_TRUE(eventually([&] { return child.out_so_far().ends_with(" : "); }));
    EXPECT_TRUE(interrupt_in_mask(child.pid(), "SigIgn:"));
    EXPECT_FALSE(interrupt_in_mask(child.pid(), "SigCgt:"));
    child.send(SIGINT);  // an ignored signal is dropped when sent
    const std::string typed = "1000\n3.14\n1\n0.9\n0.5\n0.95\n1\n";
    ASSERT_EQ(::write(answers[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    ::close(answers[1]);
    const child_result r = child.wait();
    EXPECT_EQ(r.exit_code(), 0);
    EXPECT_EQ(echoed_records(r.out).size(), 2u);
}

void PrintTo(const stalled_case& c, std::ostream* os) { *os << c.name; }
void PrintTo(const unlistable_case& c, std::ostream* os) { *os << c.name; }

}  // namespace
}  // namespace reliability
