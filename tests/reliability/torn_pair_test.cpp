// A pair torn by a kill is written over by the next experiment, kills aimed at the
// results step leave a file the reader accepts once one more experiment has run, and a
// results file replaced while the program waits for its lock gets the pair itself.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "reliability/process_waits.hpp"
#include "reliability/result_records.hpp"
#include "reliability/terminal.hpp"
#include "support/child_process.hpp"

namespace reliability {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kRecord = 81;
constexpr std::size_t kPair = 2 * kRecord;

// Quick seeded experiments: no wait for the clock, the same records every time.
child_options seeded_run(const scratch_directory& dir, int experiments, int first_seed = 1) {
    std::string seeds;
    for (int n = 0; n < experiments; ++n) seeds += std::to_string(first_seed + n) + " ";
    child_options o = program_in(dir.path(), {"10", "3.14159", "300", "0.9", "0.5", "0.95", std::to_string(experiments)});
    o.environment.push_back("GADEMO_SEEDS=" + seeds);
    return o;
}

int reader_check(const scratch_directory& dir) {
    return run_child(program_in(dir.path(), {"--check", "GARESULT.DAT"}, GARESULT_BINARY)).exit_code();
}

std::string pairs_of(int experiments, int first_seed) {
    scratch_directory fresh;
    EXPECT_EQ(run_child(seeded_run(fresh, experiments, first_seed)).exit_code(), 0);
    return read_file(fresh.path() / "GARESULT.DAT");
}

struct cut_case {
    const char* why;
    std::size_t cut;  // bytes taken from the end of two pairs
};
void PrintTo(const cut_case& c, std::ostream* os) { *os << c.why; }

class CutSecondPair : public testing::TestWithParam<cut_case> {};

TEST_P(CutSecondPair, IsWrittenOverByTheNextExperiment) {
    scratch_directory dir;
    ASSERT_EQ(run_child(seeded_run(dir, 2)).exit_code(), 0);
    const std::string path = dir.file("GARESULT.DAT");
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(2 * kPair - GetParam().cut)), 0);
    EXPECT_EQ(reader_check(dir), 1) << "the reader sees the torn pair";
    ASSERT_EQ(run_child(seeded_run(dir, 1, 3)).exit_code(), 0);
    EXPECT_EQ(reader_check(dir), 0);
    EXPECT_TRUE(read_file(path) == pairs_of(1, 1) + pairs_of(1, 3)) << "the first pair, then the new one";
}

INSTANTIATE_TEST_SUITE_P(TornPair, CutSecondPair,
                         testing::Values(cut_case{"four bytes of the outcome record", 4},
                                         cut_case{"the whole outcome record", kRecord},
                                         cut_case{"into the parameter record", kRecord + 20}),
                         [](const testing::TestParamInfo<cut_case>& info) {
                             return std::to_string(info.param.cut) + "_bytes";
                         });

// What a kill may leave: whole pairs, then at most the start of one more pair (a part of
// a parameter record, or a whole one and a part of its outcome record).
std::size_t torn_bytes(const std::string& bytes) {
    const std::size_t whole_pairs = bytes.size() / kPair;
    const std::size_t rest = bytes.size() - whole_pairs * kPair;
    const results_content pairs = read_results(bytes.substr(0, whole_pairs * kPair));
    EXPECT_EQ(pairs.invalid, 0u);
    for (std::size_t i = 0; i < pairs.texts.size(); ++i)
        EXPECT_EQ(pairs.texts[i].rfind("K:", 0) == 0, i % 2 == 0) << "record " << i << " out of its pair";
    return rest;
}

// Kills at random moments of runs of quick experiments (a fifth of whose time goes to
// the results step): a fixed number of runs, so that a busy machine makes the test
// slower, never weaker or decided by the clock.
TEST(KillStorm, LeavesAFileTheReaderAcceptsAfterOneMoreExperiment) {
    scratch_directory dir;
    const std::string path = dir.file("GARESULT.DAT");
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay_us(0, 4000);
    std::string seeds;
    for (int n = 1; n <= 100; ++n) seeds += std::to_string(n) + ",";
    seeds.pop_back();
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    int kills = 0, torn = 0;
    for (int run = 0; run < 400; ++run) {
        child_options o = program_in(dir.path(), {"1000", "3.14", "1", "0.9", "0.5", "0.95", "100"});
        o.environment.push_back("GADEMO_SEEDS=" + seeds);
        o.stdout_fd = null;
        child_process child(o);
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        child.send(SIGKILL);
        const child_result r = child.wait();
        ASSERT_FALSE(r.timed_out);
        if (r.signal() == SIGKILL) ++kills;
        if (torn_bytes(read_file(path)) != 0) ++torn;
        if (testing::Test::HasFailure()) break;
    }
    ::close(null);
    ASSERT_EQ(run_child(seeded_run(dir, 1)).exit_code(), 0);
    EXPECT_EQ(torn_bytes(read_file(path)), 0u);
    EXPECT_EQ(reader_check(dir), 0);
    std::printf("%d kills ended a run; %d left a torn pair, each written over by the next run\n", kills, torn);
}

// Another process holds the lock and replaces the file (a rewrite through a temporary
// file and a rename, or a removal) while the program waits for it: the pair goes to the
// file the name leads to once the program has the lock, never to the one left behind.
TEST(ReplacedWhileWaiting, ThePairGoesToTheFileTheNameLeadsTo) {
    for (const char* how : {"renamed over", "renamed over, itself locked", "removed"}) {
        SCOPED_TRACE(how);
        const std::string kind = how;
        scratch_directory dir;
        ASSERT_EQ(run_child(seeded_run(dir, 1)).exit_code(), 0);
        const std::string path = dir.file("GARESULT.DAT");
        const std::string earlier = read_file(path);
        const int old_file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        auto holder = std::make_unique<locked_results_file>(path);
        child_process child(seeded_run(dir, 1, 2));
        ASSERT_TRUE(eventually([&] { return waits_for_a_lock(child.pid()); }));

        std::unique_ptr<locked_results_file> new_holder;
        if (kind == "removed") {
            ASSERT_EQ(::unlink(path.c_str()), 0);
        } else {
            write_file(dir.file("new.tmp"), earlier);
            if (kind == "renamed over, itself locked") new_holder = std::make_unique<locked_results_file>(dir.file("new.tmp"));
            ASSERT_EQ(::rename(dir.file("new.tmp").c_str(), path.c_str()), 0);
        }
        holder.reset();
        if (new_holder) {
            // The program now waits for the new file's lock.
            ASSERT_TRUE(eventually([&] { return waits_for_a_lock(child.pid()); }));
            new_holder.reset();
        }
        const child_result r = child.wait();
        EXPECT_EQ(r.exit_code(), 0);
        const std::string expected = (kind == "removed" ? std::string() : earlier) + pairs_of(1, 2);
        EXPECT_TRUE(read_file(path) == expected) << "the pair did not reach the file the name leads to";
        struct stat st {};
        ASSERT_EQ(::fstat(old_file, &st), 0);
        EXPECT_EQ(static_cast<std::size_t>(st.st_size), earlier.size()) << "the pair went to the replaced file";
        ::close(old_file);
    }
}

}  // namespace
}  // namespace reliability
