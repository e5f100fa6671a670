// Faults of the results file, each made real: a name that cannot be opened, a full
// device, the file size limit, and every file operation failing in turn.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <regex>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/params.hpp"
#include "driver/results_file.hpp"
#include "reliability/result_records.hpp"
#include "support/child_process.hpp"

namespace reliability {
namespace {

const std::regex kReportLine(R"(Runtime error (\d{3}) at ([0-9A-F]{4}:[0-9A-F]{4})\.\r\n$)");

std::string reported_code(const std::string& out) {
    std::smatch m;
    return std::regex_search(out, m, kReportLine) ? m[1].str() : "none";
}

std::string reported_location(const std::string& out) {
    std::smatch m;
    return std::regex_search(out, m, kReportLine) ? m[2].str() : "none";
}

void limit_file_size(rlim_t bytes) {
    const struct rlimit limit { bytes, bytes };
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

TEST(ResultsFileFaults, DirectoryInTheWayStopsWith103AndTouchesNothing) {
    scratch_directory dir;
    ASSERT_EQ(::mkdir(dir.file("garesult.dat").c_str(), 0755), 0);
    const child_result r = run_child(program_in(dir.path(), quick_run(1)));
    EXPECT_EQ(r.exit_code(), 103);
    EXPECT_EQ(reported_code(r.out), "103");
    EXPECT_TRUE(echoed_records(r.out).empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("garesult.dat")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("GARESULT.DAT")));
}

TEST(ResultsFileFaults, FullDeviceStopsWithTheSystemsCodeBeforeAnyEcho) {
    scratch_directory dir;
    ASSERT_EQ(::symlink("/dev/full", dir.file("garesult.dat").c_str()), 0);
    const child_result r = run_child(program_in(dir.path(), quick_run(2)));
    EXPECT_EQ(r.exit_code(), ENOSPC);
    EXPECT_EQ(reported_code(r.out), "028");
    EXPECT_TRUE(echoed_records(r.out).empty()) << r.out;
}

// Under a size limit, as if the disk filled up at that offset: the pair goes in whole or
// not at all, and the file is cut back to where the pair began.
struct size_limit_case {
    const char* name;
    std::size_t old_size;   // bytes of whole records and stray bytes already in the file
    rlim_t limit;
    int status;             // 101 for a short write, else the system's code
    std::size_t echoed;     // records written whole and echoed before the fault
    std::size_t file_size;  // afterwards
};

class ResultsFileSizeLimit : public testing::TestWithParam<size_limit_case> {};

TEST_P(ResultsFileSizeLimit, KeepsWholePairsOnly) {
    const size_limit_case& c = GetParam();
    scratch_directory dir;
    std::string old(c.old_size, 'x');
    if (c.old_size > 0) write_file(dir.file("garesult.dat"), old);
    child_options o = program_in(dir.path(), quick_run(3));
    o.before_exec = [limit = c.limit] { limit_file_size(limit); };
    const child_result r = run_child(o);
    EXPECT_EQ(r.signal(), 0) << "ended by signal " << r.signal();
    EXPECT_EQ(r.exit_code(), c.status);
    char code[8];
    std::snprintf(code, sizeof code, "%03d", c.status);
    EXPECT_EQ(reported_code(r.out), code);
    const std::vector<std::string> echoed = echoed_records(r.out);
    EXPECT_EQ(echoed.size(), c.echoed) << r.out;
    const std::string after = read_file(dir.file(c.old_size > 0 ? "garesult.dat" : "GARESULT.DAT"));
    EXPECT_EQ(after.size(), c.file_size);
    const std::size_t kept = c.old_size / RECORD_SIZE * RECORD_SIZE;
    EXPECT_EQ(after.substr(0, kept), old.substr(0, kept));
    EXPECT_EQ(read_results(after.substr(kept)).texts, echoed);
    EXPECT_EQ(read_results(after.substr(kept)).tail, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResultsFileSizeLimit,
    testing::Values(
        // prlimit --fsize=100 in an empty directory: 100 of the pair's 162 bytes would fit.
        size_limit_case{"FirstPairInAFreshFile", 0, 100, 101, 0, 0},
        // 12 records end at 972; the parameter record would get 52 of its 81 bytes.
        size_limit_case{"ShortFirstRecord", 1000, 1024, 101, 0, 972},
        // The pair would begin at 891: its parameter record fits, its outcome record does not.
        size_limit_case{"ShortSecondRecord", 900, 1024, 101, 0, 891},
        // The first pair ends at 810, below the limit; the second one would end beyond it.
        size_limit_case{"SecondPairShort", 700, 900, 101, 2, 810},
        // The next record would start beyond the limit: nothing can be written.
        size_limit_case{"NoRoomAtAll", 1053, 1024, EFBIG, 0, 1053}),
    [](const testing::TestParamInfo<size_limit_case>& info) { return std::string(info.param.name); });

// The fail-the-Nth-operation harness: in a child process, the Nth call into the file
// layer fails (or writes only part of its record), and the run's effects are checked.
enum class fault_kind { error, short_write };

int fault_at = 0;  // 1-based; 0 = never
int operations = 0;
fault_kind kind = fault_kind::error;
int report_fd = -1;
file_layer real_layer;

// Counts the operation; true when this one is to fail. Tells the parent which one it was.
// Short writes are tried on the writes only.
bool fails_now(const char* name) {
    const bool is_write = std::strcmp(name, "write") == 0;
    if (kind == fault_kind::short_write && !is_write) return false;
    if (++operations != fault_at) return false;
    if (kind == fault_kind::short_write) name = "short write";
    const ssize_t ignored = ::write(report_fd, name, std::strlen(name));
    (void)ignored;
    errno = EIO;
    return true;
}

file_layer faulty_layer() {
    return {
        [](const char* path, int flags, unsigned mode) { return fails_now("open") ? -1 : real_layer.open(path, flags, mode); },
        [](int fd, const char* name) { return fails_now("lock") ? -1 : real_layer.lock(fd, name); },
        [](int fd) { return fails_now("size") ? -1LL : real_layer.size(fd); },
        [](int fd, long long offset) { return fails_now("seek") ? -1LL : real_layer.seek(fd, offset); },
        [](int fd, const void* data, unsigned long length) -> long {
            if (!fails_now("write")) return real_layer.write(fd, data, length);
            if (kind == fault_kind::short_write) return real_layer.write(fd, data, length / 2 + 7);
            errno = ENOSPC;
            return -1;
        },
        [](int fd, long long length) { return fails_now("truncate") ? -1 : real_layer.truncate(fd, length); },
        [](int fd) {
            const bool fail = fails_now("close");
            const int r = real_layer.close(fd);
            if (fail) errno = EIO;
            return fail ? -1 : r;
        },
        [](int fd, void* data, unsigned long length, long long offset) -> long {
            return fails_now("read") ? -1L : real_layer.read_at(fd, data, length, offset);
        },
        [](int fd, const char* name) { return fails_now("identity") ? -1 : real_layer.still_named(fd, name); },
    };
}

struct faulty_run {
    child_result result;
    std::string failed_operation;  // empty when no operation failed
};

// Runs three quick experiments in the directory with the Nth file operation failing.
faulty_run run_with_fault(const std::string& directory, int n, fault_kind k) {
    scratch_directory capture;
    int report[2];
    EXPECT_EQ(::pipe(report), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        const int out = ::open(capture.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        fault_at = n;
        kind = k;
        report_fd = report[1];
        real_layer = system_file_layer();
        set_file_layer(faulty_layer());
        std::vector<std::string> args = quick_run(3);
        std::vector<const char*> argv{"gademo"};
        for (const std::string& a : args) argv.push_back(a.c_str());
        ::_exit(run_program(static_cast<int>(argv.size()), argv.data()));
    }
    ::close(report[1]);
    faulty_run run;
    char name[32];
    ssize_t got;
    while ((got = ::read(report[0], name, sizeof name)) > 0) run.failed_operation.append(name, static_cast<std::size_t>(got));
    ::close(report[0]);
    ::waitpid(pid, &run.result.status, 0);
    run.result.out = read_file(capture.file("out"));
    return run;
}

int expected_status(const std::string& operation) {
    if (operation == "open") return 103;
    if (operation == "write") return ENOSPC;
    if (operation == "short write") return 101;
    return EIO;  // lock, size, seek and close report the system's code
}

// Where the report says the run stopped: the fixed location of the step that failed.
std::string expected_location(const std::string& operation) {
    if (operation == "open") return "0000:AB0A";
    if (operation == "lock") return "0000:B598";
    if (operation == "identity") return "0000:B579";
    return "0000:B16E";  // placing, writing or closing the pair
}

// Only a failed close can leave its pair in the file: it was written whole, and without
// the lock it cannot be taken back. It is not echoed, as the experiment failed.
TEST(ResultsFileFailNth, EveryOperationFailingInTurnLeavesWholePairsOnly) {
    int cases = 0;
    for (fault_kind k : {fault_kind::error, fault_kind::short_write}) {
        for (int n = 1;; ++n) {
            SCOPED_TRACE("operation " + std::to_string(n) + (k == fault_kind::short_write ? " short" : " error"));
            scratch_directory dir;
            // One earlier record and 19 stray bytes of a record cut short before.
            const std::string old = records_bytes({"an earlier record"}) + std::string(19, '#');
            write_file(dir.file("garesult.dat"), old);

            const faulty_run run = run_with_fault(dir.path(), n, k);
            const std::string after = read_file(dir.file("garesult.dat"));
            ASSERT_GE(after.size(), RECORD_SIZE);
            EXPECT_EQ(after.substr(0, RECORD_SIZE), old.substr(0, RECORD_SIZE));
            const results_content added = read_results(after.substr(RECORD_SIZE));
            EXPECT_EQ(added.invalid, 0u);
            std::vector<std::string> echoed = echoed_records(run.result.out);
            if (run.failed_operation == "close") {
                ASSERT_GE(added.texts.size(), 2u);
                EXPECT_EQ(std::vector<std::string>(added.texts.begin(), added.texts.end() - 2), echoed);
            } else {
                EXPECT_EQ(added.texts, echoed) << "a record not in the file was echoed, or one in it was not";
            }
            EXPECT_EQ(added.texts.size() % 2, 0u) << "an orphan record";
            if (!added.texts.empty()) {
                EXPECT_EQ(added.tail, 0u) << "a part of a pair";
            }

            if (run.failed_operation.empty()) {
                EXPECT_EQ(run.result.exit_code(), 0);
                EXPECT_EQ(added.texts.size(), 6u);
                EXPECT_EQ(added.tail, 0u);
                break;
            }
            ++cases;
            EXPECT_EQ(run.result.exit_code(), expected_status(run.failed_operation)) << run.failed_operation;
            EXPECT_EQ(reported_location(run.result.out), expected_location(run.failed_operation)) << run.failed_operation;
            for (std::size_t i = 0; i < added.texts.size(); ++i)
                EXPECT_EQ(added.texts[i].rfind("K:", 0) == 0, i % 2 == 0) << "records out of their pairs";

            // The next run overwrites any partial record and appends whole ones after it.
            const faulty_run next = run_with_fault(dir.path(), 0, k);
            EXPECT_EQ(next.result.exit_code(), 0);
            const std::string final_bytes = read_file(dir.file("garesult.dat"));
            const results_content all = read_results(final_bytes);
            EXPECT_EQ(all.tail, 0u);
            EXPECT_EQ(all.invalid, 0u);
            EXPECT_EQ(all.texts.size(), 1 + added.texts.size() + 6);
            ASSERT_LT(n, 100) << "the run never succeeds";
        }
    }
    EXPECT_GT(cases, 0) << "the file layer was never called";
    std::printf("fault cases tried: %d\n", cases);
}

void PrintTo(const size_limit_case& c, std::ostream* os) { *os << c.name; }

}  // namespace
}  // namespace reliability
