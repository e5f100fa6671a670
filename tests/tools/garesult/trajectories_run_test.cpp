// gademo's trajectories as a user gets them: GADEMO_TRAJECTORIES checked at start-up, the
// file matching the console log, and never more than one trajectory ahead of the whole
// pairs when a write fails or the run is killed.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <sys/resource.h>

#include <chrono>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/child_process.hpp"

namespace {

constexpr std::size_t kPair = 2 * 81;

std::size_t lines_of(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Trajectory lines in a file (after its two header lines).
std::size_t trajectories_in(const std::filesystem::path& file) {
    const std::size_t n = lines_of(read_file(file));
    return n >= 2 ? n - 2 : 0;
}

// A trajectories file of version 2 as version 1 holds it: the first five columns.
std::string first_five_columns(const std::string& text) {
    std::string out, line;
    std::istringstream lines(text);
    for (int n = 0; std::getline(lines, line); ++n) {
        if (n == 0) line = "# gademo trajectories 1";
        std::size_t at = 0;
        for (int tab = 0; tab < 5 && at != std::string::npos; ++tab) at = line.find('\t', at + (tab > 0));
        if (at != std::string::npos) line.resize(at);
        out += line + "\n";
    }
    return out;
}

child_options gademo_in(const scratch_directory& dir, std::vector<std::string> arguments, std::string trajectories) {
    child_options o = program_in(dir.path(), std::move(arguments));
    o.environment.push_back("GADEMO_TRAJECTORIES=" + trajectories);
    return o;
}

TEST(GademoTrajectories, RefusesUnusableFilesAtStartUp) {
    scratch_directory dir;
    write_file(dir.path() / "notes.txt", "some notes\n");
    std::filesystem::create_directory(dir.path() / "folder");
    struct refusal {
        std::string value;
        const char* says;
    } cases[] = {
        {"", "GADEMO_TRAJECTORIES is empty"},
        {"Garesult.Dat", "is the name of a results file"},
        {"notes.txt", "holds something other than trajectories"},
        {"folder", "\"folder\" cannot be opened: Is a directory"},
        {"missing/t.tsv", "\"missing/t.tsv\" cannot be created: No such file or directory"},
    };
    for (const refusal& c : cases) {
        const child_result r = run_child(gademo_in(dir, {"10", "3.14159", "10", "0.9", "0.5", "0.95", "1"}, c.value));
        EXPECT_EQ(r.exit_code(), 240) << c.value;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.value;
    }
    EXPECT_EQ(read_file(dir.path() / "notes.txt"), "some notes\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "GARESULT.DAT"));
}

TEST(GademoTrajectories, FileMatchesWhatTheConsoleLogGives) {
    scratch_directory dir;
    child_options o = gademo_in(dir, {"20", "3.14159", "50", "0.9", "0.5", "0.95", "4"}, "t.tsv");
    o.frozen_time = "10:11:12.34";
    const child_result run = run_child(o);
    ASSERT_EQ(run.exit_code(), 0) << run.err;
    // Without the variable nothing but the results file is made.
    scratch_directory plain;
    ASSERT_EQ(run_child(program_in(plain.path(), {"20", "3.14159", "50", "0.9", "0.5", "0.95", "1"})).exit_code(), 0);
    EXPECT_EQ(plain.entries(), std::vector<std::string>{"GARESULT.DAT"});

    write_file(dir.path() / "run.log", run.out);
    const child_result made =
        run_child(program_in(dir.path(), {"--trajectories-from", "run.log", "-o", "from-log.tsv"}, GARESULT_BINARY));
    ASSERT_EQ(made.exit_code(), 0) << made.err;
    const std::string written = read_file(dir.path() / "t.tsv");
    EXPECT_EQ(read_file(dir.path() / "from-log.tsv"), first_five_columns(written))
        << "a console log holds no seed: the log gives the five columns of version 1";
    EXPECT_EQ(trajectories_in(dir.path() / "t.tsv"), 4u);
    EXPECT_EQ(written.rfind("# gademo trajectories 2\n", 0), 0u);
    // The frozen clock reads 10:11:12.34 at every start: the seed (12*256+34)*65536 + 10*256+11.
    EXPECT_EQ(lines_of(written), 2u + 4u);
    for (std::size_t at = written.find("\t203557387\tgademo "), n = 0; n < 4; ++n, at = written.find("\t203557387\tgademo ", at + 1))
        ASSERT_NE(at, std::string::npos) << "experiment " << n + 1 << " without its seed and program";

    // A second run appends below the first, numbered after the pairs already there.
    ASSERT_EQ(run_child(o).exit_code(), 0);
    const std::string both = read_file(dir.path() / "t.tsv");
    EXPECT_EQ(both.substr(0, written.size()), written);
    EXPECT_NE(both.find("\n5\tK:20 "), std::string::npos);
    EXPECT_EQ(lines_of(both), 2u + 8u);
}

TEST(GaresultSeeds, TakesEachRunsSeedFromItsTrajectoryAndCallsRepeatsCopies) {
    // Experiments of a frozen clock, made by hand outside any sweep, all ran from one seed.
    scratch_directory dir;
    child_options o = gademo_in(dir, {"20", "3.14159", "50", "0.9", "0.5", "0.95", "3"}, "trajectories.tsv");
    o.frozen_time = "10:11:12.34";
    ASSERT_EQ(run_child(o).exit_code(), 0);
    const child_result listed = run_child(program_in(dir.path(), {"--json", "GARESULT.DAT"}, GARESULT_BINARY));
    ASSERT_EQ(listed.exit_code(), 0) << listed.err;
    EXPECT_EQ(listed.out.find("\"seed\":null"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("\"experiment\":3,\"seed\":203557387,"), std::string::npos) << listed.out;
    const child_result summary = run_child(program_in(dir.path(), {"--summary", "GARESULT.DAT"}, GARESULT_BINARY));
    EXPECT_EQ(summary.err,
              "garesult: setting \"K:20 G:  3.14159000 E:50 M:0.900 CI:0.500 T:0.950\": 2 runs repeat the seed of "
              "another run (copies)\n")
        << "the trajectories repeat each other too, which says nothing more";

    // A seeds.tsv that gives other seeds (a gademo that ignored GADEMO_SEEDS): the run's
    // seed is the one it ran from, and the difference is said once.
    write_file(dir.path() / "seeds.tsv", "experiment\tseed\n1\t5\n2\t6\n3\t7\n");
    const child_result told = run_child(program_in(dir.path(), {"--csv", "GARESULT.DAT"}, GARESULT_BINARY));
    EXPECT_EQ(told.exit_code(), 0) << told.err;
    EXPECT_EQ(told.out.find(",5,"), std::string::npos) << told.out;
    EXPECT_NE(told.err.find("GARESULT.DAT: experiment 1 ran from seed 203557387, not from the seed 5 that seeds.tsv "
                            "gives it"),
              std::string::npos)
        << told.err;
    EXPECT_EQ(told.err.find("experiment 2 ran"), std::string::npos) << told.err;

    // Lines of another setting are not these runs': the seeds of seeds.tsv stand.
    scratch_directory other;
    ASSERT_EQ(run_child(gademo_in(other, {"30", "3.14159", "50", "0.9", "0.5", "0.95", "3"}, "trajectories.tsv"))
                  .exit_code(),
              0);
    write_file(other.path() / "seeds.tsv", "experiment\tseed\n1\t5\n2\t6\n3\t7\n");
    std::filesystem::copy_file(dir.path() / "GARESULT.DAT", other.path() / "GARESULT.DAT",
                               std::filesystem::copy_options::overwrite_existing);
    const child_result kept = run_child(program_in(other.path(), {"--json", "GARESULT.DAT"}, GARESULT_BINARY));
    EXPECT_NE(kept.out.find("\"experiment\":2,\"seed\":6,"), std::string::npos) << kept.out;
    EXPECT_EQ(kept.err.find("ran from seed"), std::string::npos) << kept.err;
}

TEST(GademoTrajectories, FailedWriteLeavesTrajectoriesAndPairsAlike) {
    // A file size limit of 1 KiB, met first by the trajectories file (long lines, E=400)
    // or by the results file (short lines, E=20): either way both hold the same
    // experiments, the trajectory of a pair that could not be written being taken back.
    // The console goes to /dev/null, which has no size; seeds make the runs the same.
    std::string seeds;
    for (int n = 1; n <= 30; ++n) seeds += std::to_string(n * 7919) + ",";
    for (const char* error_level : {"400", "20"}) {
        scratch_directory dir;
        child_options o = gademo_in(dir, {"100", "3.14159", error_level, "0.9", "0.5", "0.95", "30"}, "t.tsv");
        o.environment.push_back("GADEMO_SEEDS=" + seeds.substr(0, seeds.size() - 1));
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        o.stdout_fd = null;
        o.before_exec = [] {
            const rlimit limit{1024, 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        };
        const child_result r = run_child(o);
        ::close(null);
        if (std::string(error_level) == "400") {  // the trajectories file meets the limit: its own status
            EXPECT_EQ(r.exit_code(), 241) << r.err;
            EXPECT_NE(r.err.find("trajectories file \"t.tsv\": cannot write it: File too large"), std::string::npos) << r.err;
        } else {
            EXPECT_TRUE(r.exit_code() == 27 || r.exit_code() == 101) << r.exit_code();  // EFBIG, or a short write
        }
        const std::size_t pairs = read_file(dir.path() / "GARESULT.DAT").size() / kPair;
        EXPECT_GT(pairs, 0u);
        EXPECT_EQ(read_file(dir.path() / "GARESULT.DAT").size() % kPair, 0u);
        EXPECT_EQ(read_file(dir.path() / "t.tsv").back(), '\n');
        EXPECT_EQ(trajectories_in(dir.path() / "t.tsv"), pairs) << "E=" << error_level;
    }
}

TEST(GademoTrajectories, KilledRunIsAtMostOneTrajectoryAhead) {
    std::mt19937 random(20261220);
    for (int round = 0; round < 6; ++round) {
        scratch_directory dir;
        child_options o = gademo_in(dir, {"10", "3.14159", "40", "0.9", "0.5", "0.95", "100"}, "t.tsv");
        std::string seeds = "1";
        for (int n = 2; n <= 100; ++n) seeds += "," + std::to_string(n);
        o.environment.push_back("GADEMO_SEEDS=" + seeds);
        child_process child(o);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(random)));
        child.send(SIGKILL);
        child.wait();
        const std::size_t pairs = read_file(dir.path() / "GARESULT.DAT").size() / kPair;
        const std::size_t kept = trajectories_in(dir.path() / "t.tsv");
        EXPECT_GE(kept, pairs);
        EXPECT_LE(kept, pairs + 1);
    }
}

}  // namespace
