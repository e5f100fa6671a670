// The record of the clock readings taken on this machine: where it lives, what it takes
// from a reading, that nothing planted at its name or in its folder's place is followed,
// blocks or is changed, and that each refusal says why.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <thread>

#include <gtest/gtest.h>

#include "console/console.hpp"
#include "driver/clock_record.hpp"
#include "support/scratch_directory.hpp"

namespace {

// Shared by the tests of this program and changed by some of them, so a test that depends on its
// value sets it first. The record writes this one as 10:11:12.34.
time_of_day reading{10, 11, 12, 34};
time_of_day fake_clock() { return reading; }

// Sets an environment variable for the scope of a test (or unsets it), then puts it back.
class scoped_variable {
public:
    // The old value is copied before the change, because setenv may overwrite the text getenv
    // points to. A null value unsets the variable.
    scoped_variable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~scoped_variable() {
        // A variable that was empty is set back to empty, and one that did not exist is removed
        // again. Nested scopes undo their changes in reverse order.
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Kept as a pointer, so the name must outlive the object; the callers pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

// The effective user id keeps users apart in a shared folder: uid 1000 under /tmp gets
// /tmp/gademo-1000.
std::string own_folder(const std::string& folder) { return folder + "/gademo-" + std::to_string(::geteuid()); }
std::string fallback(const std::string& folder) { return own_folder(folder) + "/clock-readings"; }

TEST(ClockRecordPath, IsInTheRuntimeFolderOnlyWhenItIsPrivate) {
    scratch_directory dir;
    const std::string runtime = dir.file("runtime");
    ::mkdir(runtime.c_str(), 0700);
    // With TMPDIR unset the fallback is under /tmp, whatever the environment the tests were
    // started in.
    const scoped_variable no_tmpdir("TMPDIR", nullptr);
    {
        const scoped_variable xdg("XDG_RUNTIME_DIR", runtime.c_str());
        EXPECT_EQ(clock_record_path(), runtime + "/gademo-clock-readings");
        ::chmod(runtime.c_str(), 0770);
        EXPECT_EQ(clock_record_path(), fallback("/tmp")) << "a folder the group may write to";
        ::chmod(runtime.c_str(), 0703);
        EXPECT_EQ(clock_record_path(), fallback("/tmp")) << "a folder others may write to";
        ::chmod(runtime.c_str(), 0700);
        if (::geteuid() == 0 && ::chown(runtime.c_str(), 65534, 65534) == 0) {
            EXPECT_EQ(clock_record_path(), fallback("/tmp")) << "another user's folder";
            // The folder goes back to root because the last check of this test needs it as a
            // private one again.
            EXPECT_EQ(::chown(runtime.c_str(), 0, 0), 0);
        }
    }
    // The cast gives the list one element type; a bare nullptr beside string literals would not
    // compile. Unset, empty, relative and missing folders must all lead to the same fallback.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/runtime", "/no/such/folder"}) {
        const scoped_variable xdg("XDG_RUNTIME_DIR", value);
        EXPECT_EQ(clock_record_path(), fallback("/tmp")) << (value ? value : "unset");
    }
    const scoped_variable xdg("XDG_RUNTIME_DIR", nullptr);
    {
        const scoped_variable tmp("TMPDIR", dir.path().c_str());
        EXPECT_EQ(clock_record_path(), fallback(dir.path().string()));
        EXPECT_EQ(clock_record_place_now().folder, own_folder(dir.path().string()));
    }
    {
        // A trailing slash must not show up doubled in the path.
        const scoped_variable tmp("TMPDIR", (dir.path().string() + "/").c_str());
        EXPECT_EQ(clock_record_path(), fallback(dir.path().string()));
    }
    const scoped_variable tmp("TMPDIR", "relative");
    EXPECT_EQ(clock_record_path(), fallback("/tmp"));
    // Hides the unset variable above until the end of the test; it is destroyed first, so the
    // original value is restored last. An empty folder name means there is no folder to prepare.
    const scoped_variable private_runtime("XDG_RUNTIME_DIR", runtime.c_str());
    EXPECT_EQ(clock_record_place_now().folder, "") << "the runtime folder is not made";
}

// The folder of the user's own that holds the record outside XDG_RUNTIME_DIR: made when
// missing (mode 0700 whatever the umask), refused with its reason when it is anything
// but a folder of the user's with mode 0700, and never changed then.
struct folder_case {
    const char* name;
    // Puts something at the folder's path before prepare_record_folder sees it.
    std::function<void(const std::string& folder, const scratch_directory& dir)> plant;
    // The part of the reason after the folder's name, starting with the quote that closes the
    // name.
    const char* says;  // empty when the folder can hold the record
};
void PrintTo(const folder_case& c, std::ostream* os) { *os << c.name; }

// The odd modes are set with chmod because mkdir's mode is cut by the umask: under 077 a folder
// asked for as 0755 would come out as 0700 and be accepted.
const folder_case kFolders[] = {
    {"Missing", [](const std::string&, const scratch_directory&) {}, ""},
    {"OwnWithMode0700", [](const std::string& f, const scratch_directory&) { ::mkdir(f.c_str(), 0700); }, ""},
    {"Mode0755",
     [](const std::string& f, const scratch_directory&) {
         ::mkdir(f.c_str(), 0700);
         ::chmod(f.c_str(), 0755);
     },
     "\" has mode 0755, not 0700"},
    {"Mode0770",
     [](const std::string& f, const scratch_directory&) {
         ::mkdir(f.c_str(), 0700);
         ::chmod(f.c_str(), 0770);
     },
     "\" has mode 0770, not 0700"},
    {"LinkToAnOwnFolder",
     [](const std::string& f, const scratch_directory& d) {
         ::mkdir(d.file("elsewhere").c_str(), 0700);
         // The target is an own folder with mode 0700, which would be accepted if the link were
         // followed, so the refusal can rest on the link alone.
         EXPECT_EQ(::symlink(d.file("elsewhere").c_str(), f.c_str()), 0);
     },
     "\" is a symbolic link, not a folder"},
    {"AFile", [](const std::string& f, const scratch_directory&) { write_file(f, "x"); }, "\" is not a folder"},
};

class RecordFolder : public testing::TestWithParam<folder_case> {};

TEST_P(RecordFolder, IsMadeOrRefusedWithItsReason) {
    scratch_directory dir;
    const std::string folder = own_folder(dir.path().string());
    GetParam().plant(folder, dir);
    struct stat before {};
    // lstat looks at a link itself and not at its target, so the comparison at the end covers what
    // stands at the name.
    const bool existed = ::lstat(folder.c_str(), &before) == 0;
    // A plain mkdir with 0700 under this mask would leave 0700 & ~0277 = 0500, so the mode has to
    // be set apart from the creation.
    const mode_t old_mask = ::umask(0277);
    const std::string why = prepare_record_folder(folder);
    ::umask(old_mask);
    const std::string says = GetParam().says;
    if (says.empty()) {
        // An empty reason means the folder can be used.
        EXPECT_EQ(why, "");
        struct stat st {};
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // The mask takes in the setuid, setgid and sticky bits too, so a folder with one of them
        // set fails.
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        return;
    }
    EXPECT_EQ(why, "its folder \"" + folder + says) << "the reason names the folder";
    struct stat after {};
    ASSERT_TRUE(existed);
    ASSERT_EQ(::lstat(folder.c_str(), &after), 0);
    // The same mode and inode show that the refused entry was neither given another mode nor
    // replaced.
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

INSTANTIATE_TEST_SUITE_P(ClockRecord, RecordFolder, testing::ValuesIn(kFolders),
                         [](const testing::TestParamInfo<folder_case>& info) { return std::string(info.param.name); });

// The attack: another user makes the folder first, in a shared temporary folder.
TEST(RecordFolder, AnotherUsersFolderIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    scratch_directory dir;
    const std::string folder = own_folder(dir.path().string());
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    // The mode is right and the owner is not, so this reason can come only from the check of the
    // owner.
    EXPECT_EQ(prepare_record_folder(folder), "its folder \"" + folder + "\" belongs to another user (uid 65534)");
    // claim_reading_in judges the file and not the folder around it, so a caller has to get an
    // empty reason from prepare_record_folder before claiming in such a folder.
    EXPECT_EQ(claim_reading_in(folder + "/clock-readings", fake_clock).claim.outcome, claim_outcome::fresh)
        << "root could write there: only the folder's check keeps the record out";
}

TEST(RecordFolder, AFolderThatCannotBeMadeSaysWhy) {
    scratch_directory dir;
    // Only the last folder of the path is made; a missing parent is an error, passed on in the
    // system's words.
    EXPECT_EQ(prepare_record_folder(dir.file("missing/gademo-0")),
              "cannot make its folder \"" + dir.file("missing/gademo-0") + "\": No such file or directory");
}

TEST(ClockRecord, ATakenReadingIsToldFromAFreshOne) {
    scratch_directory dir;
    const std::string path = dir.file("record");
    const mode_t old_mask = ::umask(0277);  // the record is 0600 whatever the umask
    reading = {10, 11, 12, 34};
    // Created with 0600 under this mask alone, the file would end up as 0400, a mode that later
    // claims refuse.
    const claimed_reading first = claim_reading_in(path, fake_clock).claim;
    ::umask(old_mask);
    EXPECT_EQ(first.outcome, claim_outcome::fresh);
    EXPECT_EQ(first.reading, reading);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The clock still shows the same reading, which the first claim has stored.
    EXPECT_EQ(claim_reading_in(path, fake_clock).claim.outcome, claim_outcome::taken);
    // The latest sixteen readings are kept, newest first.
    for (int h = 35; h < 35 + 15; ++h) {
        reading.hundredths = h;
        EXPECT_EQ(claim_reading_in(path, fake_clock).claim.outcome, claim_outcome::fresh);
    }
    // With .34 and then .35 to .49 the record holds sixteen readings, and .34 is the oldest.
    reading.hundredths = 34;
    EXPECT_EQ(claim_reading_in(path, fake_clock).claim.outcome, claim_outcome::taken) << "the sixteenth newest";
    // The taken claim just before must not have moved .34 to the front: this reading would then
    // push out .35, and the next claim of .34 would still find it.
    reading.hundredths = 50;
    EXPECT_EQ(claim_reading_in(path, fake_clock).claim.outcome, claim_outcome::fresh);
    reading.hundredths = 34;
    EXPECT_EQ(claim_reading_in(path, fake_clock).claim.outcome, claim_outcome::fresh) << "pushed out by the seventeenth";
    const std::string content = read_file(path);
    // The header is 24 bytes and each reading 12, so 36 bytes cover the header and the newest
    // reading, and the full record is 24 + 16 x 12 = 216 bytes.
    EXPECT_EQ(content.substr(0, 36), "gademo clock readings 1\n10:11:12.34\n");
    EXPECT_EQ(content.size(), 24u + 16 * 12);
}

TEST(ClockRecord, ARecordHeldByAnotherProcessIsBusyWithoutAReading) {
    scratch_directory dir;
    const std::string path = dir.file("record");
    ASSERT_EQ(claim_reading_in(path, fake_clock).claim.outcome, claim_outcome::fresh);
    // flock belongs to the open file description, so a second open conflicts with the claim's own
    // even within one process and can stand in for another process. A descriptor opened for
    // reading is enough to lock it.
    const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    bool clock_read = false;
    // The lambda captures nothing and so can be passed as a plain function; it reaches the local
    // flag through this static pointer. The counter below does the same.
    static bool* read_flag;
    read_flag = &clock_read;
    const claim_report c = claim_reading_in(path, [] {
        *read_flag = true;
        return reading;
    });
    // With no patience given the claim does not wait, and busy is an outcome of its own that comes
    // without a reason.
    EXPECT_EQ(c.claim.outcome, claim_outcome::busy);
    EXPECT_EQ(c.why, "");
    EXPECT_FALSE(clock_read) << "the clock is read only with the record locked";
    // With patience the claim waits for the lock, looking at signals as it goes, and
    // gives up once the patience is spent; it waited at least that long.
    int interruptions = 0;
    static int* counted;
    counted = &interruptions;
    const claim_report patient = claim_reading_in(path, fake_clock, {std::chrono::milliseconds(20), [] { ++*counted; }});
    EXPECT_EQ(patient.claim.outcome, claim_outcome::busy);
    EXPECT_GE(patient.waited, std::chrono::milliseconds(20));
    EXPECT_GT(interruptions, 0);
    ::close(holder);
    // Closing the holder's only descriptor released the lock. The outcome is taken because the
    // first claim of this test stored the same reading, and a null callback is allowed.
    EXPECT_EQ(claim_reading_in(path, fake_clock, {std::chrono::milliseconds(20), nullptr}).claim.outcome,
              claim_outcome::taken)
        << "a free record is taken at once";
}

// A break while a claim waits for the record ends the program at once, as a break does
// anywhere: the test's thread sends it once the claim is seen waiting for the lock.
bool waits_for_a_lock_here() {
    // Linux marks a blocked request in this list with "->", so true means the claim is already
    // inside its lock call and not merely about to make it.
    std::ifstream locks("/proc/locks");
    // The spaces keep process 123 from matching 1234.
    const std::string me = " " + std::to_string(::getpid()) + " ";
    for (std::string line; std::getline(locks, line);)
        if (line.find("->") != std::string::npos && line.find(me) != std::string::npos) return true;
    return false;
}

TEST(ClockRecord, ABreakEndsTheWaitForItsLock) {
    scratch_directory dir;
    const std::string path = dir.file("record");
    ASSERT_EQ(claim_reading_in(path, fake_clock).claim.outcome, claim_outcome::fresh);
    // The statement runs in a child process, so the break ends that one and not the tests. Exit
    // code 3 means the lock could not be set up and 4 that the claim returned; the break must give
    // 255. The hour of patience keeps the wait from running out first.
    EXPECT_EXIT(
        {
            console::start();
            const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (::flock(holder, LOCK_EX) != 0) std::_Exit(3);
            std::thread breaker([] {
                while (!waits_for_a_lock_here()) std::this_thread::yield();
                ::kill(::getpid(), SIGINT);
            });
            breaker.detach();
            claim_reading_in(path, fake_clock, {std::chrono::hours(1), console::poll_break});
            std::_Exit(4);
        },
        testing::ExitedWithCode(255), "");
}

// What may stand at the record's name. Content the program cannot read is written over
// in a file that is the user's own; anything else is left exactly as it was.
struct planted {
    const char* why;
    // Gets the scratch folder, for a second file or a link's target, and the path of the record.
    std::function<void(const scratch_directory&, const std::string&)> plant;
    claim_outcome outcome;
    // Compared with the whole reason, so the cases that end fresh expect it to be empty.
    const char* says = "";  // the reason given when it is unusable
};
void PrintTo(const planted& p, std::ostream* os) { *os << p.why; }

// The mode is set after the content, both because the umask would cut it at creation and because a
// file that is already 0400 could not be opened for writing by an ordinary user.
void file_with(const std::string& path, const std::string& content, mode_t mode) {
    write_file(path, content);
    ::chmod(path.c_str(), mode);
}

// The first case holds the very reading the test claims, under a line that is not the header, and
// must still come out fresh: readings count only below a valid header.
const planted kPlanted[] = {
    {"garbage", [](auto&, const std::string& p) { file_with(p, "\x01\xff garbage\n10:11:12.34\n", 0600); },
     claim_outcome::fresh},
    {"a header and a broken line",
     [](auto&, const std::string& p) { file_with(p, "gademo clock readings 1\n10:11:1", 0600); }, claim_outcome::fresh},
    {"a huge file",
     [](auto&, const std::string& p) {
         file_with(p, "", 0600);
         // Extends the empty file to 2^32 bytes, 4 GiB, without writing them; what is read back is
         // zeros.
         EXPECT_EQ(::truncate(p.c_str(), 1LL << 32), 0);
     },
     claim_outcome::fresh},
    {"a link to a file of the user's",
     [](const scratch_directory& d, const std::string& p) {
         file_with(d.file("target"), "kept\n", 0600);
         EXPECT_EQ(::symlink(d.file("target").c_str(), p.c_str()), 0);
     },
     claim_outcome::unusable, "it is a symbolic link"},
    {"a dangling link",
     [](const scratch_directory& d, const std::string& p) {
         // Opening with O_CREAT through this link would create the target, so the link has to be
         // noticed even though it leads to nothing.
         EXPECT_EQ(::symlink(d.file("nothing").c_str(), p.c_str()), 0);
     },
     claim_outcome::unusable, "it is a symbolic link"},
    {"a FIFO", [](auto&, const std::string& p) { EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0); }, claim_outcome::unusable,
     "it is not a regular file"},
    {"a folder", [](auto&, const std::string& p) { EXPECT_EQ(::mkdir(p.c_str(), 0700), 0); }, claim_outcome::unusable,
     "it is a folder"},
    {"mode 0644", [](auto&, const std::string& p) { file_with(p, "gademo clock readings 1\n", 0644); },
     claim_outcome::unusable, "it has mode 0644, not 0600"},
    {"mode 0400", [](auto&, const std::string& p) { file_with(p, "gademo clock readings 1\n", 0400); },
     claim_outcome::unusable, "it has mode 0400, not 0600"},
    {"a second link",
     [](const scratch_directory& d, const std::string& p) {
         file_with(d.file("other"), "kept\n", 0600);
         // Both names share one inode, so a record written here would also change the other file.
         EXPECT_EQ(::link(d.file("other").c_str(), p.c_str()), 0);
     },
     claim_outcome::unusable, "it has 2 links, not 1"},
};

class PlantedRecord : public testing::TestWithParam<planted> {};

TEST_P(PlantedRecord, IsNeverFollowedNorBlocksAndOnlyTheUsersOwnIsWrittenOver) {
    scratch_directory dir;
    const std::string path = dir.file("record");
    GetParam().plant(dir, path);
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    // A case makes at most one of these two files, so joining their contents hides no change.
    const std::string target_before = read_file(dir.file("target")) + read_file(dir.file("other"));
    // Has to match the reading in the planted garbage and in the content expected below; earlier
    // tests may have left another.
    reading = {10, 11, 12, 34};
    const claim_report report = claim_reading_in(path, fake_clock);
    const claimed_reading& c = report.claim;
    EXPECT_EQ(c.outcome, GetParam().outcome);
    EXPECT_EQ(report.why, GetParam().says);
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    // The same inode also for the fresh cases: the record is rewritten in place and not replaced
    // by a new file.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(read_file(dir.file("target")) + read_file(dir.file("other")), target_before);
    if (c.outcome == claim_outcome::fresh) {
        // Nothing of the old content may remain: even the 4 GiB file ends up with 36 bytes.
        EXPECT_EQ(read_file(path), "gademo clock readings 1\n10:11:12.34\n");
        // A second claim shows that the rewritten record can be read back.
        EXPECT_EQ(claim_reading_in(path, fake_clock).claim.outcome, claim_outcome::taken);
    }
}

INSTANTIATE_TEST_SUITE_P(ClockRecord, PlantedRecord, testing::ValuesIn(kPlanted),
                         [](const testing::TestParamInfo<planted>& info) {
                             // Test names may hold only letters, digits and underscores, so other
                             // characters become "_", as in "mode_0644". Two cases must not end up
                             // with the same name.
                             std::string name;
                             for (const char c : std::string(info.param.why))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(ClockRecord, AnotherUsersFileIsLeftAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
    scratch_directory dir;
    const std::string path = dir.file("record");
    file_with(path, "gademo clock readings 1\n", 0600);
    // Content and mode are those of a good record, so the owner is the one thing left to refuse;
    // root's own rights would let it write here.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    const claim_report report = claim_reading_in(path, fake_clock);
    EXPECT_EQ(report.claim.outcome, claim_outcome::unusable);
    EXPECT_EQ(report.why, "it belongs to another user (uid 65534)");
    EXPECT_EQ(read_file(path), "gademo clock readings 1\n");
}

TEST(ClockRecord, AFolderThatCannotBeWrittenLeavesNoRecord) {
    scratch_directory dir;
    // A claim makes the record but not the folder it lies in; that is left to
    // prepare_record_folder.
    const claim_report missing = claim_reading_in(dir.file("missing/record"), fake_clock);
    EXPECT_EQ(missing.claim.outcome, claim_outcome::unusable);
    EXPECT_EQ(missing.why, "cannot open it: No such file or directory");
    if (::geteuid() == 0) return;  // root writes to any folder
    // Mode 0500 lets the user list and enter the folder but not create a file in it.
    const std::string closed = dir.file("closed");
    ::mkdir(closed.c_str(), 0500);
    EXPECT_EQ(claim_reading_in(closed + "/record", fake_clock).claim.outcome, claim_outcome::unusable);
}

}  // namespace
