/*
 * Tests how results files are found, read and checked. The layout tests hand bytes in memory to
 * scan_bytes; the file tests write real files to a scratch directory and read them through
 * read_results_file, which passes experiments to a handler, troubles to a callback and word of a
 * lock wait to a stream. Further tests cover which files find_inputs picks and in what order, what
 * visible_text escapes, and that content_hasher gives one digest however the bytes are cut.
 * Expected offsets rest on records of 81 bytes, so a pair takes 162.
 */
#include "reading/results_file.hpp"
#include "reading/visible.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <streambuf>
#include <filesystem>
#include <future>
#include <sstream>

#include <gtest/gtest.h>

#include "support/scratch_directory.hpp"
#include "tools/reading/hand_made_records.hpp"

using reading::problem;
using reading::scan_bytes;
using tools_test::record;
using tools_test::record_with_length;

namespace {

// kScanCases is built from these two strings during static initialisation, which runs in order of
// definition within a file, so both must stay above it.
const std::string kParameters = "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:   7.314";
const std::string kOutcome = "Achieved goal in generation     35";

// experiments holds the offset at which each kept pair starts, problems the offset and exact
// message of each fault. Both are compared by position, so their order matters.
struct ScanCase {
    const char* why;
    std::string bytes;
    std::vector<long long> experiments;
    std::vector<problem> problems;
};

// Blanks the last two bytes of an 81-byte record, indexes 79 and 80. The record comes in as a
// copy, so the caller's stays whole; a shorter string would be indexed out of range.
std::string without_crlf(std::string r) {
    r[79] = ' ';
    r[80] = ' ';
    return r;
}

// A pair's parameters start at 0, its outcome at 81, and whatever follows at 162. So 19 stray
// bytes after a pair are reported at 162, and a missing CR LF in the outcome record at 81 + 79 =
// 160. With the bad length byte both records give a problem, since dropping the outcome leaves the
// parameters without a partner.
const ScanCase kScanCases[] = {
    {"a pair of well-formed records", record(kParameters) + record(kOutcome), {0}, {}},
    {"an empty file", "", {}, {}},
    {"a trailing partial record left by a full disk", record(kParameters) + record(kOutcome) + std::string(19, 'x'),
     {0}, {{162, "trailing partial record of 19 bytes"}}},
    {"a file shorter than one record", std::string(80, ' '), {}, {{0, "trailing partial record of 80 bytes"}}},
    {"a length byte above 80 drops the record and leaves its partner alone",
     record(kParameters) + record_with_length(kOutcome, 81), {},
     {{0, "parameter record without its outcome record"}, {81, "length byte 81 above 80"}}},
    {"missing CR LF is reported at offset 79 of the record, which is kept",
     record(kParameters) + without_crlf(record(kOutcome)), {0}, {{160, "record does not end in CR LF"}}},
    {"an 80-character parameter text whose CR LF overwrote its end is read",
     record("K:10 G:1000000000000000000000000000000.00000000 E:100 M:0.900 CI:0.500 T:0.950\r\n") + record(kOutcome),
     {0}, {}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScanCase. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.why; }

class ScanRecords : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanRecords, FindsExperimentsAndProblems) {
    const ScanCase& c = GetParam();
    const reading::scan_result scan = scan_bytes(c.bytes);
    std::vector<long long> offsets;
    for (const auto& e : scan.experiments) offsets.push_back(e.offset);
    EXPECT_EQ(offsets, c.experiments) << c.why;
    // Ends the test when the counts differ, since the loop below would otherwise index past the
    // end of a shorter scan.problems.
    ASSERT_EQ(scan.problems.size(), c.problems.size()) << c.why;
    for (std::size_t i = 0; i < c.problems.size(); ++i) {
        EXPECT_EQ(scan.problems[i].offset, c.problems[i].offset) << c.why;
        EXPECT_EQ(scan.problems[i].message, c.problems[i].message) << c.why;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ScanRecords, testing::ValuesIn(kScanCases));

struct VisibleCase {
    std::string text, shown;
};

// Line-end bytes become \r and \n, other refused bytes \x with two upper-case hex digits. A
// backslash is doubled, so that text which already holds such an escape cannot be taken for an
// escaped byte. An invalid sequence is escaped byte by byte: ED A0 80 gives three escapes.
TEST(VisibleText, KeepsPrintableUtf8AndEscapesEverythingElse) {
    // Some literals are split, as between \x9B and 31m, because a hex escape takes in every hex
    // digit after it and would swallow the 31. The text with a zero byte is given its length of 3,
    // as a plain C string would end after the a. The neighbours that stay are U+2029 and U+202F
    // round the first range, U+2065 and U+206A round the second.
    const VisibleCase cases[] = {
        {"K:100 G:  3.14", "K:100 G:  3.14"},
        {"T:0.9\r\n", "T:0.9\\r\\n"},
        {"\x1B]0;owned\x07", "\\x1B]0;owned\\x07"},  // a terminal title escape
        {std::string("a\0b", 3), "a\\x00b"},
        {"back\\slash", "back\\\\slash"},
        {"\xC2\xB5m", "\xC2\xB5m"},            // valid UTF-8 stays
        {"\xC2\x9B" "31m", "\\xC2\\x9B31m"},   // a C1 control (CSI) does not
        {"\xB5\xFF\xC0\xAF", "\\xB5\\xFF\\xC0\\xAF"},  // lone continuation, invalid byte, overlong form
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},   // a surrogate
        {"\xE2\x82", "\\xE2\\x82"},            // a sequence cut short
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        // Bidirectional controls reorder the line on a terminal: escaped, each end of both ranges.
        {"a\xE2\x80\xAE" "cba", "a\\xE2\\x80\\xAEcba"},  // U+202E, right-to-left override
        {"\xE2\x80\xAA\xE2\x80\xAD", "\\xE2\\x80\\xAA\\xE2\\x80\\xAD"},
        {"\xE2\x81\xA6\xE2\x81\xA9", "\\xE2\\x81\\xA6\\xE2\\x81\\xA9"},
        {"\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",  // neighbours of the ranges stay
         "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
    };
    for (const VisibleCase& c : cases) EXPECT_EQ(reading::visible_text(c.text), c.shown) << c.shown;
}

// Reads a file as the program does, collecting what it finds.
struct read_outcome {
    bool read = false;
    // Each entry is the path, a colon and the message, as joined in read_path.
    std::vector<std::string> troubles;
    std::size_t experiments = 0;
    // What the reader wrote to its waiting stream; it stays empty when the lock is had at once.
    std::string waiting;
};

// The handler counts experiments and drops problems found in the records, so troubles holds only
// what came through the reporting callback. The handler is declared before the scanner that refers
// to it and so outlives it.
read_outcome read_path(const std::string& path) {
    struct counter : reading::record_handler {
        std::size_t experiments = 0;
        void on_experiment(const reading::experiment&) override { ++experiments; }
        void on_problem(const problem&) override {}
    } c;
    read_outcome o;
    std::ostringstream waiting;
    reading::record_scanner scanner(c);
    o.read = reading::read_results_file(
        path, scanner, [&](const std::string& p, const std::string& m) { o.troubles.push_back(p + ": " + m); },
        waiting, {});
    o.experiments = c.experiments;
    o.waiting = waiting.str();
    return o;
}

// Tells whether it was flushed, from any thread: the reader flushes its `waiting`
// stream as it finds the file locked and begins to wait.
class flush_flag : public std::streambuf {
public:
    bool flushed() const { return flushed_.load(); }

protected:
    // Flushing the stream reaches this through pubsync. Returning 0 means success; -1 would set
    // badbit on the stream.
    int sync() override {
        flushed_ = true;
        return 0;
    }

private:
    // Atomic because the reader's thread sets it while the test's thread polls it.
    std::atomic<bool> flushed_{false};
};

// The reader waits for the lock: it has begun to wait while the writer holds it, and
// only then does the writer add the pair's second record and let go, so the test decides
// from what the reader did, not from how long it took.
TEST(ReadResultsFile, WaitsWhileAnExperimentIsBeingAppended) {
    const scratch_directory dir;
    write_file(dir.path() / "garesult.dat", record(kParameters));
    const int writer = ::open(dir.file("garesult.dat").c_str(), O_RDWR | O_APPEND);
    ASSERT_GE(writer, 0);
    // A flock lock belongs to the open file description, so it holds off the reader's own open of
    // the file although both are in one process.
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);

    flush_flag flag;
    std::ostream waiting(&flag);
    // launch::async forces a thread of its own: a deferred task would not start before get(), and
    // the loop below would wait for a flush that never comes. What the lambda captures is declared
    // above the future, so it is still there while the future's destructor waits for the thread.
    auto reading = std::async(std::launch::async, [&] {
        struct counter : reading::record_handler {
            std::size_t experiments = 0;
            void on_experiment(const reading::experiment&) override { ++experiments; }
            void on_problem(const problem&) override {}
        } c;
        reading::record_scanner scanner(c);
        const bool read = reading::read_results_file(
            dir.file("garesult.dat"), scanner, [](const std::string&, const std::string&) {}, waiting, {});
        // 99 marks a failed read, so that it cannot be mistaken for a count of 0 or 1.
        return read ? c.experiments : std::size_t{99};
    });
    // A reader that is done before any flush did not wait, and the test then fails at once instead
    // of polling forever.
    while (!flag.flushed()) {
        ASSERT_NE(reading.wait_for(std::chrono::milliseconds(10)), std::future_status::ready)
            << "the reader did not wait for the exclusive lock";
    }
    // O_APPEND puts these bytes after the first 81, which completes the pair. The write must come
    // before the close, because closing the descriptor drops the lock and lets the reader go on.
    ASSERT_EQ(::write(writer, record(kOutcome).data(), 81), 81);
    ::close(writer);
    EXPECT_EQ(reading.get(), 1u) << "the pair written under the lock is read whole";
}

TEST(ReadResultsFile, ReadsBesideAnotherReaderWithoutAWord) {
    const scratch_directory dir;
    write_file(dir.path() / "GARESULT.DAT", record(kParameters) + record(kOutcome));
    const int other = ::open(dir.file("GARESULT.DAT").c_str(), O_RDONLY);
    // Shared locks go together, so the reader gets its own beside this one and writes nothing to
    // waiting. If it asked for an exclusive lock it would hang, as this descriptor is closed only
    // after the read.
    ASSERT_EQ(::flock(other, LOCK_SH), 0);
    const read_outcome o = read_path(dir.file("GARESULT.DAT"));
    EXPECT_EQ(o.experiments, 1u);
    EXPECT_EQ(o.waiting, "");
    ::close(other);
}

TEST(ReadResultsFile, ReadsOnlyRegularFiles) {
    const scratch_directory dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // The link is judged by what it points at: the message expected below names a character
    // device, not a link.
    std::filesystem::create_symlink("/dev/zero", dir.path() / "zero");
    std::filesystem::create_directory(dir.path() / "folder");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = dir.file("socket");
    // sun_path is a small fixed array that a long scratch path may not fit. The strict comparison
    // leaves room for the ending zero byte; if the path is too long, the socket case is skipped.
    const bool have_socket = socket_path.size() < sizeof address.sun_path;
    if (have_socket) {
        // copy() adds no terminator; the zero-initialised address supplies it. bind then creates
        // the socket file at this path.
        socket_path.copy(address.sun_path, socket_path.size());
        ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    const std::pair<const char*, const char*> cases[] = {
        {"fifo", "is a FIFO, not a regular file; skipped"},  // would block in open
        {"zero", "is a character device, not a regular file; skipped"},  // would never end
        {"folder", "is a directory, not a regular file; skipped"},
        {"socket", "is a socket, not a regular file; skipped"},
        {"absent", "cannot open: No such file or directory"},
    };
    for (const auto& [name, message] : cases) {
        if (std::string(name) == "socket" && !have_socket) continue;
        const read_outcome o = read_path(dir.file(name));
        EXPECT_FALSE(o.read) << name;
        ASSERT_EQ(o.troubles.size(), 1u) << name;
        EXPECT_EQ(o.troubles[0], dir.file(name) + ": " + message);
    }
    ::close(sock);
}

// Some files in one folder differ only in the case of their letters, so this test needs a file
// system that tells case apart.
TEST(FindInputs, SearchesFoldersRecursivelyByTheProgramsNameRule) {
    const scratch_directory dir;
    namespace fs = std::filesystem;
    const fs::path s = dir.path() / "s";
    // The folders are made as 0002, 0001, 0010, but the result is expected in the order of their
    // names.
    fs::create_directories(s / "jobs" / "0002");
    fs::create_directories(s / "jobs" / "0001");
    fs::create_directories(s / "jobs" / "0010" / "deeper");
    fs::create_directories(s / "empty");
    write_file(s / "jobs" / "0001" / "GARESULT.DAT", "");
    // G is 0x47 and g is 0x67, so GaResult.Dat sorts before gaRESULT.dat.
    write_file(s / "jobs" / "0002" / "gaRESULT.dat", "");
    write_file(s / "jobs" / "0002" / "GaResult.Dat", "");  // the byte-wise smaller name is taken
    write_file(s / "jobs" / "0010" / "garesult.dat", "");
    write_file(s / "jobs" / "0010" / "GARESULT.DAT", "");  // the exact name comes first
    write_file(s / "jobs" / "0010" / "deeper" / "garesult.DAT", "");
    // The search passes this name by; it is in the result only because it is also given as an
    // argument.
    write_file(s / "other.dat", "");
    // The link leads back to the top, so following it would find the same files again under ever
    // longer paths.
    fs::create_directory_symlink(s, s / "jobs" / "loop");  // not followed below the top
    std::vector<std::string> troubles;
    const auto report = [&](const std::string& p, const std::string& m) { troubles.push_back(p + ": " + m); };
    const std::string top = s.string();
    EXPECT_EQ(reading::find_inputs({top, (s / "other.dat").string()}, report),
              (std::vector<std::string>{top + "/jobs/0001/GARESULT.DAT", top + "/jobs/0002/GaResult.Dat",
                                        top + "/jobs/0010/garesult.dat", top + "/jobs/0010/deeper/garesult.DAT",
                                        top + "/other.dat"}));
    EXPECT_TRUE(troubles.empty());
    // Four results files lie below top; the other two arguments lie inside it and add none.
    EXPECT_EQ(reading::find_inputs({top, top + "/jobs", top + "/jobs/0001/GARESULT.DAT"}, report).size(), 4u)
        << "a folder or file named twice is read once";
    EXPECT_TRUE(troubles.empty());

    // The absent path is passed on in the result without a trouble, while the empty folder gives a
    // trouble and no file.
    EXPECT_EQ(reading::find_inputs({(s / "empty").string(), dir.file("absent")}, report),
              (std::vector<std::string>{dir.file("absent")}))
        << "reported when it is read";
    EXPECT_EQ(troubles, (std::vector<std::string>{(s / "empty").string() +
                                                  ": no results file (garesult.dat in any case) in it or below it"}));
}

// The closed folder costs one trouble but does not end the search: the file beside it is still
// found. Its mode is put back before the checks, so that it can be listed again however they turn
// out.
TEST(FindInputs, ReportsAFolderThatCannotBeListed) {
    if (::geteuid() == 0) GTEST_SKIP() << "root lists every folder";
    const scratch_directory dir;
    std::filesystem::create_directories(dir.path() / "a" / "closed");
    write_file(dir.path() / "a" / "garesult.dat", "");
    ::chmod(dir.file("a/closed").c_str(), 0);
    std::vector<std::string> troubles;
    const auto found = reading::find_inputs(
        {dir.file("a")}, [&](const std::string& p, const std::string& m) { troubles.push_back(p + ": " + m); });
    ::chmod(dir.file("a/closed").c_str(), 0700);
    EXPECT_EQ(found.size(), 1u);
    EXPECT_EQ(troubles.size(), 1u);
}

// Another spelling of the results file beside the one read holds runs the program never
// sees; it is named, with what it holds, without changing what is read.
TEST(FindInputs, TellsOfOtherSpellingsOfTheResultsFileAndWhatTheyHold) {
    const scratch_directory dir;
    const std::filesystem::path job = dir.path() / "job";
    std::filesystem::create_directories(job / "GArESULT.dat");  // a folder of that name is no results file
    write_file(job / "garesult.dat", record(kParameters) + record(kOutcome));
    write_file(job / "GARESULT.DAT", record(kParameters) + record(kOutcome) + record(kParameters));
    // 81 + 10 = 91 bytes, told as 1 record and 10 bytes more. The file above has 3 x 81 = 243
    // bytes with no rest, so only its records are told.
    write_file(job / "Garesult.Dat", record(kParameters) + "0123456789");
    std::vector<std::string> notices, troubles;
    const auto report = [&](const std::string& p, const std::string& m) { troubles.push_back(p + ": " + m); };
    const auto notice = [&](const std::string& p, const std::string& m) { notices.push_back(p + ": " + m); };
    EXPECT_EQ(reading::find_inputs({job.string()}, report, notice),
              (std::vector<std::string>{(job / "garesult.dat").string()}));
    const std::string beside = ": not read: another spelling of the results file beside garesult.dat, which was "
                               "read (as the program would); it holds ";
    // Notices come in byte order, A before a, and the folder with a matching name gives none.
    EXPECT_EQ(notices, (std::vector<std::string>{(job / "GARESULT.DAT").string() + beside + "3 records",
                                                 (job / "Garesult.Dat").string() + beside +
                                                     "1 record and 10 bytes more"}));
    EXPECT_TRUE(troubles.empty());
}

TEST(ContentHasher, GivesTheSameDigestWhateverThePiecesAndAnotherForOtherBytes) {
    std::string bytes;
    // The cast keeps the low byte, so i = 37 gives 259 - 256 = 3. As 7 is odd, all 256 values
    // occur before the pattern repeats.
    for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 7);
    // Each call starts a new hasher. substr shortens the last piece: with 81, twelve pieces cover
    // 972 of the 1000 bytes and the last has 28. piece must be above 0, or the loop would not
    // advance.
    auto digest_in_pieces = [](std::string_view b, std::size_t piece) {
        reading::content_hasher h;
        for (std::size_t i = 0; i < b.size(); i += piece) h.feed(b.substr(i, piece));
        return h.digest();
    };
    const reading::content_digest whole = digest_in_pieces(bytes, bytes.size());
    for (const std::size_t piece : {1, 3, 7, 8, 9, 81, 500}) EXPECT_EQ(digest_in_pieces(bytes, piece), whole) << piece;
    std::string other = bytes;
    // Flips one bit and keeps the length, so only the content can make the digest differ.
    other[500] ^= 1;
    EXPECT_NE(digest_in_pieces(other, 81), whole);
    EXPECT_NE(digest_in_pieces(bytes + std::string(1, '\0'), 81), whole) << "a trailing zero byte counts";
}

}  // namespace
