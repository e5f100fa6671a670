// Real signals and console failures sent to running processes: they act at once,
// before and after the records step; a break ends a wait for the lock.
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
#include "reliability/terminal.hpp"
#include "support/child_process.hpp"
#include "support/emulator.hpp"

namespace reliability {
namespace {

using namespace std::chrono_literals;

std::size_t file_size(const std::string& path) { return read_file(path).size(); }

// The terminal goes away before the records step: the echo fails after the close, so
// both records are in the file.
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
    const child_result r = child.wait();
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
    const child_result r = child.wait();
    EXPECT_EQ(r.exit_code(), 255);
    EXPECT_TRUE(r.out.rfind("Maximum # of generations = 8320256.000\r\nWithin ", 0) == 0) << r.out.substr(0, 200);
    EXPECT_TRUE(r.out.ends_with("^C\r\n"));
    EXPECT_TRUE(r.err.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.file("GARESULT.DAT")));
}

TEST(BreakAtAPrompt, EndsTheProgramAtOnce) {
    SKIP_UNDER_EMULATOR("/proc shows the host's system call numbers");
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
    const child_result r = child.wait();
    ::close(answers[1]);
    EXPECT_EQ(r.exit_code(), 255);
    EXPECT_EQ(r.out, prompt + "^C\r\n");
}

}  // namespace
}  // namespace reliability
