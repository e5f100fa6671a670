// Console output that cannot be delivered ends the program the way standard tools end:
// a non-zero status and one line on standard error, or death by SIGPIPE on a closed pipe;
// the results file stays whole in every case.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "reliability/result_records.hpp"
#include "support/child_process.hpp"

namespace reliability {
namespace {

struct unwritable_case {
    const char* name;
    const char* message;
    int experiments;
};

class UnwritableConsole : public testing::TestWithParam<unwritable_case> {};

TEST_P(UnwritableConsole, EndsWithStatusOneAndOneLineAfterWholeRecords) {
    const unwritable_case& c = GetParam();
    scratch_directory dir;
    child_options o = program_in(dir.path(), quick_run(c.experiments));
    if (std::string(c.name) == "FullDevice") {
        o.stdout_fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    } else {
        o.close_stdout = true;
    }
    const child_result r = run_child(o);
    if (o.stdout_fd >= 0) ::close(o.stdout_fd);
    EXPECT_EQ(r.exit_code(), 1);
    EXPECT_EQ(r.err, std::string("gademo: write error: ") + c.message + "\n");
    const results_content content = read_results(read_file(dir.file("GARESULT.DAT")));
    EXPECT_EQ(content.tail, 0u);
    EXPECT_EQ(content.texts.size(), 2u * static_cast<std::size_t>(c.experiments)) << "output is buffered to the end here";
}

INSTANTIATE_TEST_SUITE_P(Cases, UnwritableConsole,
                         testing::Values(unwritable_case{"FullDevice", "No space left on device", 3},
                                         unwritable_case{"ClosedOutput", "Bad file descriptor", 3}),
                         [](const testing::TestParamInfo<unwritable_case>& info) { return std::string(info.param.name); });

// `gademo ... | head -1`: the reader leaves after one line while the program writes
// megabytes of progress lines; SIGPIPE ends it, never between the records of a pair.
TEST(BrokenPipe, EndsTheProgramBySigpipeWithWholePairsOnly) {
    for (int experiments : {1, 30}) {
        scratch_directory dir;
        int pipe_fds[2];
        ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
        child_options o = program_in(dir.path(), {"1", "3.14", "20", "0.9", "0.5", "0.95", std::to_string(experiments)});
        o.stdout_fd = pipe_fds[1];
        child_process child(o);
        ::close(pipe_fds[1]);
        char first[64];
        ASSERT_GT(::read(pipe_fds[0], first, sizeof first), 0);
        ::close(pipe_fds[0]);
        const child_result r = child.wait();
        const results_content content = read_results(read_file(dir.file("GARESULT.DAT")));
        EXPECT_EQ(content.tail, 0u);
        EXPECT_EQ(content.texts.size() % 2, 0u);
        if (r.signal() == 0) {
            EXPECT_EQ(r.exit_code(), 0) << "finished before the reader left";
        } else {
            EXPECT_EQ(r.signal(), SIGPIPE);
            EXPECT_TRUE(r.err.empty()) << r.err;
        }
    }
}

TEST(BrokenPipe, IgnoredSigpipeGivesTheWriteError) {
    scratch_directory dir;
    int pipe_fds[2];
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    ::close(pipe_fds[0]);
    child_options o = program_in(dir.path(), quick_run(1));
    o.stdout_fd = pipe_fds[1];
    o.before_exec = [] { ::signal(SIGPIPE, SIG_IGN); };
    const child_result r = run_child(o);
    ::close(pipe_fds[1]);
    EXPECT_EQ(r.exit_code(), 1);
    EXPECT_EQ(r.err, "gademo: write error: Broken pipe\n");
    EXPECT_EQ(read_results(read_file(dir.file("GARESULT.DAT"))).texts.size(), 2u);
}

// With standard output closed, the descriptor number 1 must not go to the results file:
// the runtime error report of the records step would land in it.
TEST(ClosedOutput, NeverReachesTheResultsFile) {
    scratch_directory dir;
    const std::string old(900, 'x');
    write_file(dir.file("garesult.dat"), old);
    child_options o = program_in(dir.path(), quick_run(1));
    o.close_stdout = true;
    o.before_exec = [] {
        const struct rlimit limit { 1024, 1024 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    const child_result r = run_child(o);
    EXPECT_EQ(r.exit_code(), 101);
    EXPECT_EQ(r.err, "gademo: write error: Bad file descriptor\n");
    // The pair would end beyond the limit: the file is cut back to where it began.
    EXPECT_EQ(read_file(dir.file("garesult.dat")), old.substr(0, 891));
}

// A runtime error keeps its code when the console cannot take its report.
TEST(UnwritableConsole, RuntimeErrorKeepsItsCode) {
    scratch_directory dir;
    child_options o = program_in(dir.path(), {"100", "1e39", "10", "0.9", "0.5", "0.95", "1"});
    o.stdout_fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    const child_result r = run_child(o);
    ::close(o.stdout_fd);
    EXPECT_EQ(r.exit_code(), 205);
    EXPECT_EQ(r.err, "gademo: write error: No space left on device\n");
}

// The one-shot answers write on their own and must fail the same way.
TEST(UnwritableConsole, HelpAndVersionReportTheWriteError) {
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        scratch_directory dir;
        child_options o = program_in(dir.path(), {option});
        o.stdout_fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        const child_result r = run_child(o);
        ::close(o.stdout_fd);
        EXPECT_EQ(r.exit_code(), 1);
        EXPECT_EQ(r.err, "gademo: write error: No space left on device\n");
    }
}

void PrintTo(const unwritable_case& c, std::ostream* os) { *os << c.name; }

}  // namespace
}  // namespace reliability
