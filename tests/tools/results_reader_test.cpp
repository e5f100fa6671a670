/*
 * Pins down how a results file is located, read under a lock and split into records. The scan
 * tests build 81-byte records in memory and compare offsets, texts and reported problems, with no
 * file involved. The locking tests work on real files in a scratch directory and hold their own
 * flock while the reader runs. The path test covers the search by name inside a directory.
 */
#include "garesult/results_reader.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <stdexcept>

#include <gtest/gtest.h>

#include "support/scratch_directory.hpp"
#include "tools/hand_made_records.hpp"

using garesult::problem;
using garesult::scan_records;
using tools_test::record;
using tools_test::record_with_length;

namespace {

// Both texts are short enough to stay clear of the CR LF in bytes 79 and 80 of a record.
const std::string kParameters = "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:   7.314";
const std::string kOutcome = "Achieved goal in generation     35";

// The problems are compared index by index, so they must be listed in the order the scan reports
// them.
struct ScanCase {
    const char* why;
    std::string bytes;
    std::vector<long long> record_offsets;
    std::vector<problem> problems;
};

// Takes the record by value and blanks its last two bytes, so the length byte and the total of 81
// bytes stay valid.
std::string without_crlf(std::string r) {
    r[79] = ' ';
    r[80] = ' ';
    return r;
}

// Offsets count from the start of the file: the second record begins at 81, its CR LF is due at 81
// + 79 = 160, and bytes left over after two records begin at 162.
const ScanCase kScanCases[] = {
    {"a pair of well-formed records", record(kParameters) + record(kOutcome), {0, 81}, {}},
    {"an empty file", "", {}, {}},
    {"a trailing partial record left by a full disk", record(kParameters) + record(kOutcome) + std::string(19, 'x'),
     {0, 81}, {{162, "trailing partial record of 19 bytes"}}},
    {"a file shorter than one record", std::string(80, ' '), {}, {{0, "trailing partial record of 80 bytes"}}},
    {"a length byte above 80 drops the record",
     record(kParameters) + record_with_length(kOutcome, 81), {0}, {{81, "length byte 81 above 80"}}},
    {"missing CR LF is reported at offset 79 of the record, which is kept",
     record(kParameters) + without_crlf(record(kOutcome)), {0, 81}, {{160, "record does not end in CR LF"}}},
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.why; }

class ScanRecords : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanRecords, FindsRecordsAndProblems) {
    const ScanCase& c = GetParam();
    const garesult::record_scan scan = scan_records(c.bytes);
    std::vector<long long> offsets;
    for (const auto& r : scan.records) offsets.push_back(r.offset);
    EXPECT_EQ(offsets, c.record_offsets) << c.why;
    // Stops the test on a count mismatch, since the loop below indexes both lists.
    ASSERT_EQ(scan.problems.size(), c.problems.size()) << c.why;
    for (std::size_t i = 0; i < c.problems.size(); ++i) {
        EXPECT_EQ(scan.problems[i].offset, c.problems[i].offset) << c.why;
        EXPECT_EQ(scan.problems[i].message, c.problems[i].message) << c.why;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ScanRecords, testing::ValuesIn(kScanCases));

TEST(ScanRecordsText, TakesExactlyTheLengthByteCharacters) {
    const garesult::record_scan scan = scan_records(record(kParameters) + record(""));
    ASSERT_EQ(scan.records.size(), 2u);
    EXPECT_EQ(scan.records[0].text, kParameters);
    EXPECT_EQ(scan.records[1].text, "");
}

// The text starts at byte 1, so its 79th and 80th characters share bytes 79 and 80 with CR LF. A
// length of 80 therefore yields 78 letters and both control characters, a length of 79 only the
// CR.
TEST(ScanRecordsText, KeepsTheCrLfThatOverwroteALongText) {
    const garesult::record_scan scan = scan_records(record(std::string(80, 'K')) + record(std::string(79, 'K')));
    ASSERT_EQ(scan.records.size(), 2u);
    EXPECT_EQ(scan.records[0].text, std::string(78, 'K') + "\r\n");
    EXPECT_EQ(scan.records[1].text, std::string(78, 'K') + "\r");
    EXPECT_TRUE(scan.problems.empty());
}

TEST(ReadLocked, WaitsWhileAnExperimentIsBeingAppended) {
    const scratch_directory dir;
    write_file(dir.path() / "garesult.dat", record(kParameters));
    const int writer = ::open(dir.file("garesult.dat").c_str(), O_RDWR | O_APPEND);
    ASSERT_GE(writer, 0);
    // An flock belongs to the open file description, so this lock also holds off a reader in the
    // same process that opens the file itself.
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);

    // The async policy forces a thread of its own; a deferred task would not start before get().
    auto reading = std::async(std::launch::async, [&] { return garesult::read_locked(dir.file("garesult.dat")); });
    EXPECT_EQ(reading.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
        << "the reader did not wait for the exclusive lock";
    ::write(writer, record(kOutcome).data(), 81);
    ::close(writer);
    // Closing the writer's only descriptor released the lock, so the reader must now return both
    // records, including the one appended while it waited.
    EXPECT_EQ(reading.get(), record(kParameters) + record(kOutcome));
}

TEST(ReadLocked, ReadsBesideAnotherReader) {
    const scratch_directory dir;
    write_file(dir.path() / "GARESULT.DAT", record(kParameters));
    const int other = ::open(dir.file("GARESULT.DAT").c_str(), O_RDONLY);
    // A shared lock admits other shared locks but would block an exclusive request.
    ASSERT_EQ(::flock(other, LOCK_SH), 0);
    EXPECT_EQ(garesult::read_locked(dir.file("GARESULT.DAT")), record(kParameters));
    ::close(other);
}

TEST(ReadLocked, ThrowsForAMissingFile) {
    const scratch_directory dir;
    EXPECT_THROW(garesult::read_locked(dir.file("garesult.dat")), std::system_error);
}

TEST(ResolveResultsPath, LooksInADirectoryIgnoringCase) {
    const scratch_directory dir;
    EXPECT_THROW(garesult::resolve_results_path(dir.path().string()), std::runtime_error);
    write_file(dir.path() / "gaRESULT.dat", "");
    write_file(dir.path() / "GaResult.Dat", "");
    // Both names match when case is ignored; the expected one comes first in byte order, as 'G'
    // sorts before 'g'. The test needs a file system that tells the two names apart.
    EXPECT_EQ(garesult::resolve_results_path(dir.path().string()), dir.file("GaResult.Dat"));
    // No such file is created, so the path must come back unchanged without having to exist.
    const std::string given = dir.file("elsewhere.dat");
    EXPECT_EQ(garesult::resolve_results_path(given), given) << "a file argument is taken as it is";
}

}  // namespace
