// The record of clock readings under attack: held locked for good by another process (its
// holder stopped in the middle of its claim), or planted where the program keeps it.
// The run costs a bounded wait at most, says once why the record is not used, and shows
// on standard output what it shows with a usable record.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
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

constexpr char kSeedAlike[] = "; runs started in the same hundredth of a second may seed alike\n";

child_options with_record_in(const scratch_directory& runtime, const scratch_directory& folder, int experiments) {
    child_options o = program_in(folder.path(), quick_run(experiments));
    o.environment.push_back("XDG_RUNTIME_DIR=" + runtime.path().string());
    return o;
}

// A holder that never lets go: every experiment of the run seeds all the same, the wait
// for the record ends within the run's patience, and standard error says so once.
TEST(HeldClockRecord, CostsOneBoundedWaitPerRunAndIsSaidOnce) {
    scratch_directory runtime, folder;
    const std::string record = runtime.file("gademo-clock-readings");
    const int holder = ::open(record.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const child_result r = run_child(with_record_in(runtime, folder, 5));
    ::close(holder);
    EXPECT_EQ(r.exit_code(), 0);
    EXPECT_EQ(echoed_records(r.out).size(), 10u);
    EXPECT_EQ(read_file(folder.path() / "GARESULT.DAT").size(), 5 * 162u);
    EXPECT_EQ(r.err, "gademo: clock record \"" + record +
                         "\" not used: other processes kept it locked for 100 ms in all" + kSeedAlike);
}

// Processes that hold the lock in turn, each taking its reading (many runs started
// together on a machine whose every core is busy), keep the record in use, not kept: a
// wait while the record changes costs no patience, however long. Here one holder keeps
// the lock three times the patience and writes a reading into the record every 25 ms.
TEST(HeldClockRecord, AWaitWhileTheRecordChangesIsNotGivenUp) {
    scratch_directory runtime, folder;
    const std::string record = runtime.file("gademo-clock-readings");
    const int holder = ::open(record.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    child_process child(with_record_in(runtime, folder, 2));
    ASSERT_TRUE(eventually([&] { return waits_for_a_lock(child.pid()); }));
    for (int i = 0; i < 12; ++i) {
        const std::string content = "gademo clock readings 1\n10:11:12." + std::to_string(10 + i) + "\n";
        ASSERT_EQ(::pwrite(holder, content.data(), content.size(), 0), static_cast<ssize_t>(content.size()));
        std::this_thread::sleep_for(25ms);
    }
    ::close(holder);
    const child_result r = child.wait(20s);
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    EXPECT_EQ(r.err, "") << "the run gave up a record that was in use";
    EXPECT_EQ(read_file(folder.path() / "GARESULT.DAT").size(), 2 * 162u);
}

// A break while the run waits, for the record or then for the results file (held here
// as well, so that the run cannot end before the break arrives), ends it without a pair.
TEST(HeldClockRecord, ABreakDuringTheWaitsEndsTheRunWithoutAPair) {
    scratch_directory runtime, folder;
    const int holder = ::open(runtime.file("gademo-clock-readings").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    locked_results_file results(folder.file("GARESULT.DAT"));
    child_process child(with_record_in(runtime, folder, 1));
    ASSERT_TRUE(eventually([&] { return waits_for_a_lock(child.pid()); }));
    child.send(SIGINT);
    const child_result r = child.wait(20s);
    ::close(holder);
    EXPECT_EQ(r.exit_code(), 255);
    EXPECT_TRUE(r.out.ends_with("^C\r\n")) << r.out;
    EXPECT_TRUE(echoed_records(r.out).empty());
    EXPECT_EQ(read_file(folder.path() / "GARESULT.DAT").size(), 0u);
}

// What another user (or an accident) may leave where the record is kept outside
// XDG_RUNTIME_DIR: the run seeds as without the record, standard output unchanged, and
// standard error says once what is wrong, naming the record; nothing there is changed.
struct planted_case {
    const char* name;
    std::function<void(const std::string& folder)> plant;
    const char* says;  // after "not used: "; empty when the record is used
    bool needs_root;
};
void PrintTo(const planted_case& c, std::ostream* os) { *os << c.name; }

std::string own_folder(const scratch_directory& tmp) { return tmp.file("gademo-" + std::to_string(::geteuid())); }

void record_file(const std::string& folder, mode_t mode) {
    ::mkdir(folder.c_str(), 0700);
    write_file(folder + "/clock-readings", "gademo clock readings 1\n");
    ::chmod((folder + "/clock-readings").c_str(), mode);
}

const planted_case kPlanted[] = {
    {"NothingYet", [](const std::string&) {}, "", false},
    {"FolderOfMode0755",
     [](const std::string& f) {
         ::mkdir(f.c_str(), 0700);
         ::chmod(f.c_str(), 0755);
     },
     "its folder \"@\" has mode 0755, not 0700", false},
    {"FolderOfAnotherUser",
     [](const std::string& f) {
         ::mkdir(f.c_str(), 0700);
         if (::chown(f.c_str(), 65534, 65534) != 0) ADD_FAILURE() << "chown";
     },
     "its folder \"@\" belongs to another user (uid 65534)", true},
    {"LinkToAnotherFolder",
     [](const std::string& f) {
         ::mkdir((f + ".elsewhere").c_str(), 0700);
         if (::symlink((f + ".elsewhere").c_str(), f.c_str()) != 0) ADD_FAILURE() << "symlink";
     },
     "its folder \"@\" is a symbolic link, not a folder", false},
    {"RecordOfAnotherUser",
     [](const std::string& f) {
         record_file(f, 0600);
         if (::chown((f + "/clock-readings").c_str(), 65534, 65534) != 0) ADD_FAILURE() << "chown";
     },
     "it belongs to another user (uid 65534)", true},
    {"RecordOfMode0644", [](const std::string& f) { record_file(f, 0644); }, "it has mode 0644, not 0600", false},
    {"RecordIsALink",
     [](const std::string& f) {
         ::mkdir(f.c_str(), 0700);
         if (::symlink("/dev/null", (f + "/clock-readings").c_str()) != 0) ADD_FAILURE() << "symlink";
     },
     "it is a symbolic link", false},
};

class PlantedClockRecord : public testing::TestWithParam<planted_case> {};

TEST_P(PlantedClockRecord, IsSaidOnceAndLeavesStandardOutputAsItWas) {
    const planted_case& c = GetParam();
    if (c.needs_root && ::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
    scratch_directory tmp, folder, reference_folder;
    const std::string own = own_folder(tmp);
    c.plant(own);
    struct stat before {};
    const bool existed = ::lstat(own.c_str(), &before) == 0;
    const std::string before_content = read_file(own + "/clock-readings");

    const std::vector<std::string> arguments = {"10", "3.14159", "300", "0.9", "0.5", "0.95", "3"};
    child_options o = program_in(folder.path(), arguments);
    o.environment = {"XDG_RUNTIME_DIR=", "TMPDIR=" + tmp.path().string()};
    o.frozen_time = "10:11:12.34";
    const child_result r = run_child(o);
    child_options reference = program_in(reference_folder.path(), arguments);  // a record of its own
    reference.frozen_time = o.frozen_time;
    const child_result usable = run_child(reference);

    EXPECT_EQ(r.exit_code(), 0);
    EXPECT_TRUE(r.out == usable.out) << "standard output differs from a run with a usable record";
    EXPECT_TRUE(read_file(folder.path() / "GARESULT.DAT") == read_file(reference_folder.path() / "GARESULT.DAT"));
    const std::string record = own + "/clock-readings";
    std::string says = c.says;
    if (const std::size_t at = says.find('@'); at != std::string::npos) says.replace(at, 1, own);
    if (says.empty()) {
        EXPECT_EQ(r.err, "");
        struct stat st {};
        ASSERT_EQ(::lstat(own.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(read_file(record).rfind("gademo clock readings 1\n10:11:12.34\n", 0), 0u);
        return;
    }
    EXPECT_EQ(r.err, "gademo: clock record \"" + record + "\" not used: " + says + kSeedAlike);
    struct stat after {};
    ASSERT_TRUE(existed);
    ASSERT_EQ(::lstat(own.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(read_file(own + "/clock-readings"), before_content);
}

INSTANTIATE_TEST_SUITE_P(Attacks, PlantedClockRecord, testing::ValuesIn(kPlanted),
                         [](const testing::TestParamInfo<planted_case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reliability
