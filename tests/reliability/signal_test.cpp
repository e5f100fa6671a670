// Real signals and console failures sent to running processes: none of them may come
// between the two records of an experiment, and outside that step they act at once.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "driver/results_file.hpp"
#include "reliability/process_waits.hpp"
#include "reliability/result_records.hpp"
#include "support/child_process.hpp"

namespace reliability {
namespace {

using namespace std::chrono_literals;

// A pseudo-terminal as the program's standard output: every console write goes straight
// through, and the test can stop the output (XOFF) to hold the program inside a write.
// The master side runs in packet mode, so that it also learns when output stops.
class terminal {
public:
    terminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("no pty");
        int packet = 1;
        if (::ioctl(master_, TIOCPKT, &packet) != 0) throw std::runtime_error("no packet mode");
        ::fcntl(master_, F_SETFL, O_NONBLOCK);
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        struct termios t {};
        ::tcgetattr(slave_, &t);
        ::cfmakeraw(&t);
        t.c_iflag |= IXON;  // XOFF / XON from the keyboard side stop and restart output
        ::tcsetattr(slave_, TCSANOW, &t);
    }
    ~terminal() {
        close_master();
        close_slave();
    }
    int slave() const { return slave_; }
    void close_slave() {
        if (slave_ >= 0) ::close(slave_);
        slave_ = -1;
    }
    void close_master() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }
    void type(char c) const {
        const ssize_t ignored = ::write(master_, &c, 1);
        (void)ignored;
    }
    // Reads what the program shows until the text appears (or it ends).
    bool read_until(const std::string& text) {
        return read_while([&] { return shown_.find(text) == std::string::npos; });
    }
    // Reads until the terminal reports its output stopped (after an XOFF).
    bool read_until_stopped() {
        return read_while([&] { return !stopped_; });
    }
    // Everything shown up to the program's end.
    const std::string& read_to_end() {
        read_while([] { return true; });
        return shown_;
    }

private:
    // Reads for as long as `more` says and the program can still write, within 20 s;
    // true when `more` said no.
    bool read_while(const std::function<bool()>& more) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (more()) {
            if (ended_ || std::chrono::steady_clock::now() > deadline) return false;
            struct pollfd p {master_, POLLIN, 0};
            ::poll(&p, 1, 100);
            drain();
        }
        return true;
    }
    // In packet mode every read is a status byte, or a 0 byte followed by data.
    void drain() {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(master_, buffer, sizeof buffer)) > 0) {
            if (buffer[0] == TIOCPKT_DATA) {
                shown_.append(buffer + 1, static_cast<std::size_t>(n - 1));
            } else {
                if (buffer[0] & TIOCPKT_STOP) stopped_ = true;
                if (buffer[0] & TIOCPKT_START) stopped_ = false;
            }
        }
        if (n < 0 && errno == EIO) ended_ = true;  // no writer left on the slave side
    }
    int master_ = -1;
    int slave_ = -1;
    std::string shown_;
    bool stopped_ = false;
    bool ended_ = false;
};

// The results file, held locked by the test so that the program waits for it.
class locked_results_file {
public:
    explicit locked_results_file(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ::flock(fd_, LOCK_EX);
    }
    ~locked_results_file() { release(); }
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

std::size_t file_size(const std::string& path) { return read_file(path).size(); }

constexpr char kXoff = 0x13;
constexpr char kXon = 0x11;

struct held_signal_case {
    const char* name;
    int signal;
    int exit_code;    // -1 when the signal itself ends the program
    bool ends_by_it;  // the signal is the cause of death
};

class SignalsDuringTheRecords : public testing::TestWithParam<held_signal_case> {};

// The program is stopped inside the echo of its parameter record (output held by XOFF),
// the signal arrives, output resumes: the outcome record must still be written.
TEST_P(SignalsDuringTheRecords, WaitUntilTheFileIsClosed) {
    const held_signal_case& c = GetParam();
    scratch_directory dir;
    const std::string results = dir.file("garesult.dat");
    locked_results_file lock(results);
    terminal tty;
    child_options o = program_in(dir.path(), quick_run(1));
    o.stdout_fd = tty.slave();
    child_process child(o);
    tty.close_slave();

    ASSERT_TRUE(tty.read_until("Maximum # of generations =    0.256\r\n"));
    tty.type(kXoff);
    ASSERT_TRUE(tty.read_until_stopped()) << "the terminal did not stop its output";
    lock.release();
    ASSERT_TRUE(eventually([&] { return file_size(results) == RECORD_SIZE; })) << "the parameter record never came";
    ASSERT_TRUE(eventually([&] { return waits_in_system_call(child.pid(), SYS_write); }))
        << "the echo of the parameter record did not wait for the terminal";
    child.send(c.signal);
    ASSERT_TRUE(eventually([&] { return signal_settled(child.pid(), c.signal); }));
    EXPECT_TRUE(child.running()) << "ended between the records";
    EXPECT_EQ(file_size(results), RECORD_SIZE);
    tty.type(kXon);
    const std::string shown = tty.read_to_end();
    const child_result r = child.wait();

    const results_content content = read_results(read_file(results));
    EXPECT_EQ(content.texts.size(), 2u);
    EXPECT_EQ(content.tail, 0u);
    EXPECT_EQ(echoed_records(shown), content.texts);
    if (c.ends_by_it) {
        EXPECT_EQ(r.signal(), c.signal);
    } else {
        EXPECT_EQ(r.exit_code(), c.exit_code);
    }
    if (c.signal == SIGINT) {
        EXPECT_TRUE(shown.ends_with("\r\n^C\r\n")) << shown;
    }
}

// SIGXFSZ is held as well, but the program ignores it, so its hold cannot show here; that
// it never ends the program is shown by the file-size limit cases of the file faults.
INSTANTIATE_TEST_SUITE_P(Signals, SignalsDuringTheRecords,
                         testing::Values(held_signal_case{"Interrupt", SIGINT, 255, false},
                                         held_signal_case{"Terminate", SIGTERM, -1, true},
                                         held_signal_case{"Hangup", SIGHUP, -1, true},
                                         held_signal_case{"BrokenPipe", SIGPIPE, -1, true}),
                         [](const testing::TestParamInfo<held_signal_case>& info) { return std::string(info.param.name); });

// The terminal goes away while the program is inside the records step: the console
// error waits for the close, so both records are in the file.
TEST(ConsoleFailureDuringTheRecords, IsReportedAfterTheClose) {
    scratch_directory dir;
    const std::string results = dir.file("garesult.dat");
    locked_results_file lock(results);
    terminal tty;
    child_options o = program_in(dir.path(), quick_run(2));
    o.stdout_fd = tty.slave();
    child_process child(o);
    tty.close_slave();
    ASSERT_TRUE(tty.read_until("Maximum # of generations =    0.256\r\n"));
    tty.close_master();  // every later console write fails with EIO
    lock.release();
    const child_result r = child.wait();
    EXPECT_EQ(r.exit_code(), 1);
    EXPECT_EQ(r.err, "gademo: write error: Input/output error\n");
    const results_content content = read_results(read_file(results));
    EXPECT_EQ(content.texts.size(), 2u) << "only the experiment in which the console failed";
    EXPECT_EQ(content.tail, 0u);
}

// A break while the program waits for another process's lock ends it at once.
TEST(BreakWhileWaitingForTheLock, EndsTheProgramBeforeAnyRecord) {
    scratch_directory dir;
    const std::string results = dir.file("garesult.dat");
    locked_results_file lock(results);
    child_process child(program_in(dir.path(), quick_run(1)));
    ASSERT_TRUE(eventually([&] { return waits_for_a_lock(child.pid()); }));
    child.send(SIGINT);
    const child_result r = child.wait(10s);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code(), 255);
    EXPECT_TRUE(r.out.ends_with("\r\n^C\r\n")) << r.out;
    EXPECT_EQ(file_size(results), 0u);
}

// A population of one at error level 32501 runs for millions of generations.
TEST(BreakDuringALongRun, FlushesPendingOutputThenEndsWith255) {
    scratch_directory dir;
    child_process child(program_in(dir.path(), {"1", "3.14", "32501", "0.9", "0.5", "0.95", "1"}));
    // Redirected output goes out in blocks of 64 KiB: wait for the first one.
    ASSERT_TRUE(eventually([&] { return !child.out_so_far().empty(); }));
    ASSERT_TRUE(child.running());
    child.send(SIGINT);
    const child_result r = child.wait(10s);
    EXPECT_EQ(r.exit_code(), 255);
    EXPECT_TRUE(r.out.rfind("Maximum # of generations = 8320256.000\r\nWithin ", 0) == 0) << r.out.substr(0, 200);
    EXPECT_TRUE(r.out.ends_with("^C\r\n"));
    EXPECT_TRUE(r.err.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.file("GARESULT.DAT")));
}

TEST(BreakAtAPrompt, EndsTheProgramAtOnce) {
    scratch_directory dir;
    int answers[2];
    ASSERT_EQ(::pipe(answers), 0);
    child_options o = program_in(dir.path(), {});
    o.stdin_fd = answers[0];
    child_process child(o);
    ::close(answers[0]);
    const std::string prompt = "\r\nEnter carrying capacity (1 <= k <= 1000) : ";
    ASSERT_TRUE(eventually([&] { return child.out_so_far() == prompt && waits_in_system_call(child.pid(), SYS_read); }))
        << "the program did not wait for the answer";
    child.send(SIGINT);
    const child_result r = child.wait(10s);
    ::close(answers[1]);
    EXPECT_EQ(r.exit_code(), 255);
    EXPECT_EQ(r.out, prompt + "^C\r\n");
}

void PrintTo(const held_signal_case& c, std::ostream* os) { *os << c.name; }

}  // namespace
}  // namespace reliability
