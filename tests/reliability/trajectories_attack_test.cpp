// The trajectories file under attack: its lock held by another process while signals
// arrive, a name or link that leads to the results file, an orphan line left by a kill
// between the two writes, and a folder removed while the run goes on. Each ends with its
// own status and a message naming the file, and never with a pair half written.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "driver/params.hpp"
#include "driver/results_file.hpp"
#include "driver/trajectory.hpp"
#include "reliability/process_waits.hpp"
#include "reliability/result_records.hpp"
#include "reliability/terminal.hpp"
#include "support/child_process.hpp"

namespace reliability {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kPair = 2 * RECORD_SIZE;
constexpr char kLimitLine[] = "Maximum # of generations =   25.600\r\n";

// Seeded experiments of a population of 10 with error level 1: quick, and the same
// records every time.
child_options seeded(const scratch_directory& dir, int first_seed, int experiments, const std::string& trajectories) {
    std::string seeds;
    for (int n = 0; n < experiments; ++n) seeds += std::to_string(first_seed + n) + " ";
    child_options o = program_in(dir.path(), {"10", "3.14159", "1", "0.9", "0.5", "0.95", std::to_string(experiments)});
    o.environment.push_back("GADEMO_SEEDS=" + seeds);
    if (!trajectories.empty()) o.environment.push_back("GADEMO_TRAJECTORIES=" + trajectories);
    return o;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

// The experiment numbers of a trajectories file's lines, after its two header lines.
std::vector<std::string> numbers_in(const std::string& text) {
    std::vector<std::string> numbers;
    const std::vector<std::string> lines = lines_of(text);
    for (std::size_t i = 2; i < lines.size(); ++i) numbers.push_back(lines[i].substr(0, lines[i].find('\t')));
    return numbers;
}

// The seed column of a version 2 line.
std::string seed_of(const std::string& line) {
    std::vector<std::string> fields;
    for (std::size_t at = 0;;) {
        const std::size_t tab = line.find('\t', at);
        fields.push_back(line.substr(at, tab - at));
        if (tab == std::string::npos) break;
        at = tab + 1;
    }
    return fields.size() == 7 ? fields[5] : "";
}

struct held_case {
    const char* name;
    int signal;
    int exit_code;  // -1 when the signal itself ends the program
};
void PrintTo(const held_case& c, std::ostream* os) { *os << c.name; }

class TrajectoriesLockHeldElsewhere : public testing::TestWithParam<held_case> {};

// Another process holds the trajectories file's lock: the program waits for it with the
// results file's lock taken, says after a second which file it waits for, and a signal
// ends it there: nothing written to either file.
TEST_P(TrajectoriesLockHeldElsewhere, SaysWhichFileAndASignalEndsTheWait) {
    scratch_directory dir;
    ASSERT_EQ(run_child(seeded(dir, 1, 2, "t.tsv")).exit_code(), 0);
    const std::string results = read_file(dir.path() / "GARESULT.DAT");
    const std::string trajectories = read_file(dir.path() / "t.tsv");
    locked_results_file holder(dir.file("t.tsv"));
    scratch_directory capture;
    child_options o = seeded(dir, 3, 1, "t.tsv");
    o.stderr_fd = ::open(capture.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    child_process child(o);
    ::close(o.stderr_fd);
    const std::string message = "gademo: t.tsv is locked by another process; waiting\n";
    ASSERT_TRUE(eventually([&] { return read_file(capture.file("err")) == message; }))
        << read_file(capture.file("err"));
    EXPECT_TRUE(waits_for_a_lock(child.pid()));
    const std::string shown = child.out_so_far();
    EXPECT_TRUE(shown.starts_with(kLimitLine) && shown.ends_with("\r\n")) << "the console is flushed before the wait";

    child.send(GetParam().signal);
    const child_result r = child.wait(20s);
    ASSERT_FALSE(r.timed_out);
    if (GetParam().exit_code < 0) {
        EXPECT_EQ(r.signal(), GetParam().signal);
        EXPECT_EQ(r.out, shown);
    } else {
        EXPECT_EQ(r.exit_code(), GetParam().exit_code);
        EXPECT_EQ(r.out, shown + "^C\r\n");
    }
    EXPECT_TRUE(echoed_records(r.out).empty());
    EXPECT_EQ(read_file(capture.file("err")), message);
    EXPECT_TRUE(read_file(dir.path() / "GARESULT.DAT") == results) << "a pair was written";
    EXPECT_EQ(read_file(dir.path() / "t.tsv"), trajectories);
}

INSTANTIATE_TEST_SUITE_P(Signals, TrajectoriesLockHeldElsewhere,
                         testing::Values(held_case{"Interrupt", SIGINT, 255}, held_case{"Terminate", SIGTERM, -1},
                                         held_case{"Hangup", SIGHUP, -1}),
                         [](const testing::TestParamInfo<held_case>& info) { return std::string(info.param.name); });

// Once the lock is free the waiting program goes on: both files gain the experiment.
TEST(TrajectoriesLockHeldElsewhere, ARunGoesOnOnceTheLockIsFree) {
    scratch_directory dir;
    auto holder = std::make_unique<locked_results_file>(dir.file("t.tsv"));
    child_process child(seeded(dir, 1, 2, "t.tsv"));
    ASSERT_TRUE(eventually([&] { return waits_for_a_lock(child.pid()); }));
    holder.reset();
    const child_result r = child.wait(20s);
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    EXPECT_EQ(read_file(dir.path() / "GARESULT.DAT").size(), 2 * kPair);
    EXPECT_EQ(numbers_in(read_file(dir.path() / "t.tsv")), (std::vector<std::string>{"1", "2"}));
}

// Whatever name or link leads to the results file is refused before the first
// experiment, with its own status; nothing is made or written, and the lock is never
// waited for (the program would wait for itself).
struct same_file_case {
    const char* name;
    const char* results;  // the results file there first, if any ("" for none)
    bool empty;           // whether it holds no pair yet
    const char* link;     // "symlink" or "hard"
    const char* says;
};
void PrintTo(const same_file_case& c, std::ostream* os) { *os << c.name; }

class TrajectoriesFileIsTheResultsFile : public testing::TestWithParam<same_file_case> {};

TEST_P(TrajectoriesFileIsTheResultsFile, IsRefusedBeforeTheFirstExperiment) {
    const same_file_case& c = GetParam();
    scratch_directory dir;
    std::string before;
    if (*c.results != '\0') {
        if (!c.empty) {
            ASSERT_EQ(run_child(seeded(dir, 1, 1, "")).exit_code(), 0);
            if (std::string(c.results) != "GARESULT.DAT") {
                ASSERT_EQ(::rename(dir.file("GARESULT.DAT").c_str(), dir.file(c.results).c_str()), 0);
            }
        } else {
            write_file(dir.path() / c.results, "");
        }
        before = read_file(dir.path() / c.results);
    }
    const std::string target = *c.results != '\0' ? c.results : "GARESULT.DAT";
    if (std::string(c.link) == "symlink") {
        ASSERT_EQ(::symlink(target.c_str(), dir.file("traj.tsv").c_str()), 0);
    } else {
        ASSERT_EQ(::link(dir.file(target).c_str(), dir.file("traj.tsv").c_str()), 0);
    }
    const std::vector<std::string> entries = dir.entries();

    child_process child(seeded(dir, 7, 1, "traj.tsv"));
    const child_result r = child.wait(20s);
    ASSERT_FALSE(r.timed_out) << "the program waited for its own lock";
    EXPECT_EQ(r.exit_code(), TRAJECTORIES_REFUSED_STATUS);
    EXPECT_EQ(r.err, std::string("gademo: GADEMO_TRAJECTORIES: \"traj.tsv\" ") + c.says + "\n");
    EXPECT_EQ(r.out, "") << "refused before the first experiment";
    EXPECT_EQ(dir.entries(), entries) << "a file was made";
    if (*c.results != '\0') {
        EXPECT_TRUE(read_file(dir.path() / c.results) == before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Links, TrajectoriesFileIsTheResultsFile,
    testing::Values(
        same_file_case{"SymlinkInAnEmptyFolder", "", true, "symlink",
                       "is a symbolic link to \"GARESULT.DAT\", which does not exist"},
        same_file_case{"SymlinkToTheResults", "GARESULT.DAT", false, "symlink", "is the results file \"GARESULT.DAT\""},
        same_file_case{"SymlinkToEmptyResults", "GARESULT.DAT", true, "symlink", "is the results file \"GARESULT.DAT\""},
        same_file_case{"SymlinkToAnotherSpelling", "garesult.Dat", false, "symlink",
                       "is the results file \"garesult.Dat\""},
        same_file_case{"HardLinkOfEmptyResults", "GARESULT.DAT", true, "hard", "is the results file \"GARESULT.DAT\""},
        same_file_case{"HardLinkOfTheResults", "GARESULT.DAT", false, "hard", "is the results file \"GARESULT.DAT\""}),
    [](const testing::TestParamInfo<same_file_case>& info) { return std::string(info.param.name); });

// What a kill between the trajectory's line and its pair leaves (an orphan: a last line
// whose number has no pair), made here by a SIGKILL raised at the pair's write, in a
// child process running the program's main sequence.
file_layer real_layer;

void run_killed_at_the_pair_write(const std::string& directory, int seed) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        ::setenv("GADEMO_SEEDS", std::to_string(seed).c_str(), 1);
        ::setenv("GADEMO_TRAJECTORIES", "t.tsv", 1);
        real_layer = system_file_layer();
        file_layer l = real_layer;
        l.write = [](int, const void*, unsigned long) -> long {
            ::raise(SIGKILL);
            return -1;
        };
        set_file_layer(l);
        const char* argv[] = {"gademo", "10", "3.14159", "1", "0.9", "0.5", "0.95", "1"};
        ::_exit(run_program(8, argv));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

TEST(OrphanTrajectory, IsWrittenOverByTheNextExperiment) {
    scratch_directory dir;
    ASSERT_EQ(run_child(seeded(dir, 1, 2, "t.tsv")).exit_code(), 0);
    run_killed_at_the_pair_write(dir.path(), 99);
    const std::string orphaned = read_file(dir.path() / "t.tsv");
    ASSERT_EQ(numbers_in(orphaned), (std::vector<std::string>{"1", "2", "3"})) << "the kill left no orphan";
    ASSERT_EQ(read_file(dir.path() / "GARESULT.DAT").size(), 2 * kPair);
    EXPECT_EQ(seed_of(lines_of(orphaned).back()), "99");

    ASSERT_EQ(run_child(seeded(dir, 3, 2, "t.tsv")).exit_code(), 0);
    const std::string after = read_file(dir.path() / "t.tsv");
    EXPECT_EQ(numbers_in(after), (std::vector<std::string>{"1", "2", "3", "4"})) << "a number repeated";
    const std::vector<std::string> lines = lines_of(after);
    EXPECT_EQ(seed_of(lines[4]), "3") << "the orphan stayed: " << lines[4];
    EXPECT_EQ(seed_of(lines[5]), "4");
    EXPECT_EQ(after.substr(0, orphaned.size() - lines_of(orphaned).back().size() - 1),
              orphaned.substr(0, orphaned.size() - lines_of(orphaned).back().size() - 1))
        << "only the orphan was written over";
    EXPECT_EQ(read_file(dir.path() / "GARESULT.DAT").size(), 4 * kPair);
}

// Only an orphan of the number the new line takes, or a last line cut short, is written
// over; any other last line stays, whatever its number.
TEST(OrphanTrajectory, OnlyTheOrphanOrALineCutShortIsWrittenOver) {
    struct tail_case {
        const char* why;
        std::string tail;  // after the lines of experiments 1 and 2
        bool kept;
    };
    const std::string settings = "K:10 G:  3.14159000 E:1 M:0.900 CI:0.500 T:0.950";
    const tail_case cases[] = {
        {"a line cut short", "3\tK:10 G:  3.14", false},
        {"a line cut short at its number", "3", false},
        {"an orphan", "3\t" + settings + "\tmissed\t1\t\t5\tgademo 1.0.0\n", false},
        {"a line of a later number", "7\t" + settings + "\tmissed\t1\t\t5\tgademo 1.0.0\n", true},
        {"a line of an earlier number", "1\t" + settings + "\tmissed\t1\t\t5\tgademo 1.0.0\n", true},
        {"a line whose number only starts like it", "31\t" + settings + "\tmissed\t1\t\t5\tgademo 1.0.0\n", true},
    };
    for (const tail_case& c : cases) {
        SCOPED_TRACE(c.why);
        scratch_directory dir;
        ASSERT_EQ(run_child(seeded(dir, 1, 2, "t.tsv")).exit_code(), 0);
        const std::string two = read_file(dir.path() / "t.tsv");
        write_file(dir.path() / "t.tsv", two + c.tail);
        ASSERT_EQ(run_child(seeded(dir, 3, 1, "t.tsv")).exit_code(), 0);
        const std::string after = read_file(dir.path() / "t.tsv");
        const std::string base = two + (c.kept ? c.tail : "");
        ASSERT_EQ(after.substr(0, base.size()), base);
        const std::vector<std::string> added = lines_of(after.substr(base.size()));
        ASSERT_EQ(added.size(), 1u) << after;
        EXPECT_EQ(added[0].substr(0, 2), "3\t");
        EXPECT_EQ(seed_of(added[0]), "3");
    }
}

// Kills at random moments of runs that keep trajectories: whatever a kill leaves, the
// lines are numbered 1, 2, ... without a gap or a repeat, at most one ahead of the whole
// pairs, and once one more experiment has run there is one line per pair.
TEST(TrajectoriesKillStorm, NumbersNeverRepeatAndOneMoreRunPairsEveryLine) {
    scratch_directory dir;
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay_us(0, 3000);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    int first_seed = 1, orphans = 0;
    for (int kill = 0; kill < 200 && !testing::Test::HasFailure(); ++kill) {
        child_options o = seeded(dir, first_seed, 50, "t.tsv");
        first_seed += 50;
        o.stdout_fd = null;
        child_process child(o);
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));  // a random moment
        child.send(SIGKILL);
        ASSERT_FALSE(child.wait().timed_out);
        const std::size_t pairs = read_file(dir.path() / "GARESULT.DAT").size() / kPair;
        const std::vector<std::string> numbers = numbers_in(read_file(dir.path() / "t.tsv"));
        ASSERT_GE(numbers.size(), pairs) << "after kill " << kill;
        ASSERT_LE(numbers.size(), pairs + 1) << "after kill " << kill;
        if (numbers.size() == pairs + 1) ++orphans;
        for (std::size_t i = 0; i < numbers.size(); ++i)
            ASSERT_EQ(numbers[i], std::to_string(i + 1)) << "after kill " << kill;
    }
    ::close(null);
    ASSERT_EQ(run_child(seeded(dir, first_seed, 1, "t.tsv")).exit_code(), 0);
    const std::size_t pairs = read_file(dir.path() / "GARESULT.DAT").size() / kPair;
    EXPECT_EQ(read_file(dir.path() / "GARESULT.DAT").size() % kPair, 0u);
    const std::string text = read_file(dir.path() / "t.tsv");
    EXPECT_EQ(numbers_in(text).size(), pairs);
    EXPECT_EQ(text.back(), '\n');
    std::printf("200 kills left %d orphan lines, each written over by the next run; %zu pairs\n", orphans, pairs);
}

// The trajectories file replaced (a rewrite and a rename over it) while the program
// waits for the old one's lock: the line goes to the file the name leads to.
TEST(TrajectoriesLockHeldElsewhere, AFileReplacedMeanwhileGetsTheLine) {
    scratch_directory dir;
    ASSERT_EQ(run_child(seeded(dir, 1, 1, "t.tsv")).exit_code(), 0);
    const std::string kept = read_file(dir.path() / "t.tsv");
    auto holder = std::make_unique<locked_results_file>(dir.file("t.tsv"));
    child_process child(seeded(dir, 2, 1, "t.tsv"));
    ASSERT_TRUE(eventually([&] { return waits_for_a_lock(child.pid()); }));
    write_file(dir.path() / "t.new", kept);
    ASSERT_EQ(::rename(dir.file("t.new").c_str(), dir.file("t.tsv").c_str()), 0);
    holder.reset();
    EXPECT_EQ(child.wait().exit_code(), 0);
    EXPECT_EQ(numbers_in(read_file(dir.path() / "t.tsv")), (std::vector<std::string>{"1", "2"}));
}

// The folder of the trajectories file goes away while the run waits for the results
// file's lock: the append fails, which ends the run with its own status and a message
// naming the file, before the pair is written.
TEST(FailedTrajectoriesAppend, EndsWithItsOwnStatusAndNoPair) {
    scratch_directory dir;
    std::filesystem::create_directory(dir.path() / "sub");
    auto holder = std::make_unique<locked_results_file>(dir.file("GARESULT.DAT"));
    child_process child(seeded(dir, 1, 1, "sub/t.tsv"));
    ASSERT_TRUE(eventually([&] { return waits_for_a_lock(child.pid()); }));
    std::filesystem::remove_all(dir.path() / "sub");
    holder.reset();
    const child_result r = child.wait(20s);
    EXPECT_EQ(r.exit_code(), TRAJECTORIES_FAILED_STATUS);
    EXPECT_EQ(r.err,
              "gademo: trajectories file \"sub/t.tsv\": cannot open it: No such file or directory; the run ends "
              "without this experiment's records\n");
    EXPECT_TRUE(r.out.starts_with(kLimitLine)) << r.out;
    EXPECT_TRUE(echoed_records(r.out).empty()) << r.out;
    EXPECT_EQ(r.out.find("Runtime error"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(dir.path() / "GARESULT.DAT").size(), 0u);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"GARESULT.DAT"});
}

}  // namespace
}  // namespace reliability
