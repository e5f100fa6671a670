// The console when the program is ending, in a child process: a runtime error, a break or
// a failure of the runtime keeps its own status when the console cannot take the last
// output, which is then said on standard error.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "console/console.hpp"
#include "numeric/runtime_error.hpp"
#include "support/scratch_directory.hpp"

namespace reliability {
namespace {

struct ending_run {
    int status = -1;
    std::string out;
    std::string err;
};

// The body as the program's own code: an exception that leaves it ends the process
// through std::terminate, never the test framework's handler in the child.
void run_as_program(const std::function<void()>& body) noexcept { body(); }

// Runs the body in a child with the console started on the given standard output
// (a file of its own when none is given).
ending_run in_child(const char* stdout_path, const std::function<void()>& body) {
    scratch_directory capture;
    const std::string out = stdout_path ? stdout_path : capture.file("out");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        ::dup2(::open(capture.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        ::signal(SIGINT, SIG_DFL);
        console::start();
        run_as_program(body);
        ::_exit(console::finish());
    }
    ending_run run;
    ::waitpid(pid, &run.status, 0);
    if (!stdout_path) run.out = read_file(capture.file("out"));
    run.err = read_file(capture.file("err"));
    return run;
}

constexpr char kFull[] = "No space left on device";

struct ending_case {
    const char* name;
    std::function<void()> ending;
    int status;
    const char* message;  // the line on standard error after the console's own
};

class EndingOnAFullConsole : public testing::TestWithParam<ending_case> {};

// Output is buffered (not a terminal), so the console's failure only shows at the end.
TEST_P(EndingOnAFullConsole, KeepsItsStatusAndSaysTheConsoleFailed) {
    const ending_case& c = GetParam();
    const ending_run r = in_child("/dev/full", [&] {
        console::write_line("pending output");
        c.ending();
    });
    ASSERT_TRUE(WIFEXITED(r.status)) << "ended by signal " << WTERMSIG(r.status);
    EXPECT_EQ(WEXITSTATUS(r.status), c.status);
    EXPECT_EQ(r.err, std::string("gademo: write error: ") + kFull + "\n" + c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, EndingOnAFullConsole,
    testing::Values(ending_case{"RuntimeError", [] { RUNTIME_ERROR(205, error_site::real_too_large); }, 205, ""},
                    ending_case{"Break",
                                [] {
                                    ::raise(SIGINT);  // handled: the break waits for the next write
                                    console::write("next");
                                },
                                255, ""},
                    ending_case{"OutOfMemory", [] { console::end_on_failure("out of memory", 1); }, 1,
                                "gademo: out of memory\n"}),
    [](const testing::TestParamInfo<ending_case>& info) { return std::string(info.param.name); });

// Allocation failures and uncaught exceptions end the program with a line that says so,
// never with an abort; pending output goes out first.
struct failure_case {
    const char* name;
    std::function<void()> failure;
    const char* message;
};

class RuntimeFailure : public testing::TestWithParam<failure_case> {};

TEST_P(RuntimeFailure, EndsWithStatusOneAndALine) {
    const failure_case& c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    if (std::string(c.name) == "AllocationFails") GTEST_SKIP() << "the address sanitizer ends a huge allocation itself";
#endif
    const ending_run r = in_child(nullptr, [&] {
        console::write_line("pending output");
        c.failure();
    });
    ASSERT_TRUE(WIFEXITED(r.status)) << "ended by signal " << WTERMSIG(r.status);
    EXPECT_EQ(WEXITSTATUS(r.status), 1);
    EXPECT_EQ(r.out, "pending output\r\n");
    EXPECT_EQ(r.err, c.message);
}

volatile std::size_t huge = static_cast<std::size_t>(1) << 62;
char* volatile kept = nullptr;  // so that the allocation cannot be left out

INSTANTIATE_TEST_SUITE_P(
    Failures, RuntimeFailure,
    testing::Values(
        failure_case{"AllocationFails",
                     [] {
                         kept = new char[huge];
                     },
                     "gademo: out of memory\n"},
        failure_case{"UncaughtBadAlloc", [] { throw std::bad_alloc(); }, "gademo: out of memory\n"},
        failure_case{"UncaughtException", [] { throw std::length_error("string too long"); },
                     "gademo: internal error: string too long\n"},
        failure_case{"TerminateWithoutException", [] { std::terminate(); },
                     "gademo: internal error: the C++ runtime ended the program\n"}),
    [](const testing::TestParamInfo<failure_case>& info) { return std::string(info.param.name); });

void PrintTo(const ending_case& c, std::ostream* os) { *os << c.name; }
void PrintTo(const failure_case& c, std::ostream* os) { *os << c.name; }

}  // namespace
}  // namespace reliability
