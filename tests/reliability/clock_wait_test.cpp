// The wait for a clock reading when the record of readings is held for good (its holder
// stopped in the middle of its claim): bounded, and a break ends it at once.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "reliability/process_waits.hpp"
#include "support/child_process.hpp"
#include "support/emulator.hpp"

namespace reliability {
namespace {

using namespace std::chrono_literals;

child_options with_record_in(const scratch_directory& runtime, const scratch_directory& folder) {
    child_options o = program_in(folder.path(), {"1000", "3.14", "1", "0.9", "0.5", "0.95", "1"});
    o.environment.push_back("XDG_RUNTIME_DIR=" + runtime.path().string());
    return o;
}

TEST(HeldClockRecord, DelaysARunBoundedlyAndABreakEndsTheWait) {
    SKIP_UNDER_EMULATOR("/proc shows the host's system call numbers");
    scratch_directory runtime;
    const int holder = ::open(runtime.file("gademo-clock-readings").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    {
        scratch_directory folder;
        child_process child(with_record_in(runtime, folder));
        ASSERT_TRUE(eventually([&] { return waits_in_system_call(child.pid(), SYS_clock_nanosleep); }));
        child.send(SIGINT);
        const child_result r = child.wait(10s);
        EXPECT_EQ(r.exit_code(), 255);
        EXPECT_EQ(r.out, "Maximum # of generations =    0.256\r\n^C\r\n");
        EXPECT_TRUE(folder.entries().empty());
    }
    scratch_directory folder;
    const child_result r = run_child(with_record_in(runtime, folder));
    EXPECT_EQ(r.exit_code(), 0) << "the record is given up after about a second";
    EXPECT_EQ(read_file(folder.path() / "GARESULT.DAT").size(), 162u);
    ::close(holder);
}

}  // namespace
}  // namespace reliability
