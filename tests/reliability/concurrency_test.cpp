// Parameter sweeps run as many processes in one directory: records are never lost,
// overlapped or split, and a process that finds the file locked waits for it.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/results_file.hpp"
#include "reliability/process_waits.hpp"
#include "reliability/result_records.hpp"
#include "support/child_process.hpp"

namespace reliability {
namespace {

using namespace std::chrono_literals;

// Sixteen processes with five experiments each append 80 pairs a round, which is 160 records. The
// rounds repeat the race, since one round may happen to interleave harmlessly.
constexpr int kProcesses = 16;
constexpr int kExperiments = 5;
constexpr int kRounds = 5;

// Process p runs with error level -(p+1): a negative level ends every experiment in its
// first generation with the limit -256 (p+1), so each pair names its process twice.
std::vector<std::string> sweep_arguments(int p) {
    // For p = 2 the level is -3 and the limit -768, so both records of a pair lead back to the
    // same process.
    return {"1", "1", std::to_string(-(p + 1)), "0.9", "0.5", "0.95", std::to_string(kExperiments)};
}

TEST(ConcurrentRuns, SixteenProcessesLeaveEveryPairWhole) {
    // The minus sign stays outside the group, so the captured level is the positive p + 1.
    const std::regex parameter(R"(K:1 G:  1\.00000000 E:-(\d+) M:0\.900 CI:0\.500 T:0\.950 FOM:.*)");
    const std::regex outcome(R"(No better than ave\. random search +-(\d+))");
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        scratch_directory dir;
        std::vector<std::unique_ptr<child_process>> children;
        // All children start before the first wait, so that they compete for the file. They are
        // held by pointer because a child_process cannot be copied or moved.
        for (int p = 0; p < kProcesses; ++p)
            children.push_back(std::make_unique<child_process>(program_in(dir.path(), sweep_arguments(p))));
        // Once every child has ended, nothing writes to the file any more and it can be read
        // whole.
        for (auto& child : children) EXPECT_EQ(child->wait().exit_code(), 0);

        const std::string bytes = read_file(dir.file("GARESULT.DAT"));
        EXPECT_EQ(bytes.size(), 2u * kProcesses * kExperiments * RECORD_SIZE);
        const results_content content = read_results(bytes);
        EXPECT_EQ(content.invalid, 0u);
        // Stops here on a wrong count, because the loop below takes the records two by two.
        ASSERT_EQ(content.texts.size(), 2u * kProcesses * kExperiments);
        std::map<int, int> pairs_of_process;
        for (std::size_t i = 0; i + 1 < content.texts.size(); i += 2) {
            std::smatch p, o;
            ASSERT_TRUE(std::regex_match(content.texts[i], p, parameter)) << content.texts[i];
            ASSERT_TRUE(std::regex_match(content.texts[i + 1], o, outcome)) << content.texts[i + 1];
            const int level = std::stoi(p[1].str());
            // Level 3 must be followed by 768; another number means that two processes' records
            // were interleaved.
            EXPECT_EQ(std::stoi(o[1].str()), 256 * level) << "a parameter record followed by another process's outcome";
            ++pairs_of_process[level];
        }
        // A process without any pair reads as 0 from the map and fails too.
        for (int p = 0; p < kProcesses; ++p) EXPECT_EQ(pairs_of_process[p + 1], kExperiments) << "process " << p;
    }
}

TEST(ConcurrentRuns, LockedFileMakesTheProgramWait) {
    scratch_directory dir;
    const std::string results = dir.file("garesult.dat");
    // Close-on-exec matters: a flock lock lasts while any copy of its descriptor is open, so an
    // inherited one would keep the child waiting for itself.
    const int fd = ::open(results.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    child_process child(program_in(dir.path(), quick_run(1)));
    EXPECT_TRUE(eventually([&] { return waits_for_a_lock(child.pid()); })) << "did not wait for the lock";
    // The file is still empty, so the child writes nothing before it has the lock.
    EXPECT_EQ(read_file(results).size(), 0u);
    ::close(fd);
    const child_result r = child.wait(20s);
    EXPECT_EQ(r.exit_code(), 0);
    EXPECT_EQ(read_results(read_file(results)).texts.size(), 2u);
}

}  // namespace
}  // namespace reliability
