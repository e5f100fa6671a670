#include "reliability/process_waits.hpp"

#include <sstream>
#include <string>
#include <thread>

#include "support/scratch_directory.hpp"

namespace reliability {

bool waits_for_a_lock(pid_t pid) {
    // A waiter's line: "N: -> FLOCK  ADVISORY  WRITE PID MAJOR:MINOR:INODE 0 EOF".
    std::istringstream locks(read_file("/proc/locks"));
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, arrow, kind, mode, access, owner;
        fields >> number >> arrow >> kind >> mode >> access >> owner;
        if (arrow == "->" && kind == "FLOCK" && owner == std::to_string(pid)) return true;
    }
    return false;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace reliability
