// The console inside the records step, in a child process: a break or a failed write
// that comes while the step runs waits for its end, then acts as it would have.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "console/console.hpp"
#include "numeric/runtime_error.hpp"
#include "support/scratch_directory.hpp"

namespace reliability {
namespace {

struct step_run {
    int status = -1;
    std::string out;
    std::string err;
    std::string reached;  // the marks the body passed, in order
};

int side_channel = -1;
void reach(const char* mark) {
    const ssize_t ignored = ::write(side_channel, mark, std::char_traits<char>::length(mark));
    (void)ignored;
}

// Runs the body in a child with the console started on the given standard output.
step_run in_child(const char* stdout_path, const std::function<void()>& body) {
    scratch_directory capture;
    int channel[2];
    EXPECT_EQ(::pipe(channel), 0);
    const std::string out = stdout_path ? stdout_path : capture.file("out");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        side_channel = channel[1];
        ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        ::dup2(::open(capture.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        console::start();
        body();
        ::_exit(console::finish());
    }
    ::close(channel[1]);
    step_run run;
    char buffer[64];
    ssize_t n;
    while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0) run.reached.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    ::waitpid(pid, &run.status, 0);
    if (!stdout_path) run.out = read_file(capture.file("out"));
    run.err = read_file(capture.file("err"));
    return run;
}

TEST(UnsplitStep, BreakRequestedBeforeTheStepWaitsForItsEnd) {
    const step_run r = in_child(nullptr, [] {
        console::write_line("before");
        ::raise(SIGINT);  // handled: the break is now requested
        console::begin_unsplit_step();
        console::write_line("first record");
        console::write_line("second record");
        reach("both;");
        console::end_unsplit_step();
        reach("after;");
    });
    EXPECT_EQ(r.reached, "both;");
    EXPECT_EQ(WEXITSTATUS(r.status), 255);
    EXPECT_EQ(r.out, "before\r\nfirst record\r\nsecond record\r\n^C\r\n");
}

TEST(UnsplitStep, WriteErrorInsideWaitsForItsEnd) {
    const step_run r = in_child("/dev/full", [] {
        console::begin_unsplit_step();
        console::write(std::string(100000, 'x'));  // larger than the buffer: written at once, and fails
        console::write_line("second record");
        reach("both;");
        console::end_unsplit_step();
        reach("after;");
    });
    EXPECT_EQ(r.reached, "both;");
    EXPECT_EQ(WEXITSTATUS(r.status), 1);
    EXPECT_EQ(r.err, "gademo: write error: No space left on device\n");
}

TEST(UnsplitStep, RuntimeErrorInsideKeepsItsCodeAndSaysTheConsoleFailed) {
    const step_run r = in_child("/dev/full", [] {
        console::begin_unsplit_step();
        console::write(std::string(100000, 'x'));
        RUNTIME_ERROR(28);
    });
    EXPECT_EQ(WEXITSTATUS(r.status), 28);
    EXPECT_EQ(r.err, "gademo: write error: No space left on device\n");
}

TEST(UnsplitStep, OutsideTheStepAWriteErrorEndsTheProgramAtOnce) {
    const step_run r = in_child("/dev/full", [] {
        console::write(std::string(100000, 'x'));
        reach("after;");
    });
    EXPECT_EQ(r.reached, "");
    EXPECT_EQ(WEXITSTATUS(r.status), 1);
    EXPECT_EQ(r.err, "gademo: write error: No space left on device\n");
}

}  // namespace
}  // namespace reliability
