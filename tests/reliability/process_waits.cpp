#include "reliability/process_waits.hpp"

#include <cstdint>
#include <sstream>
#include <string>
#include <thread>

#include "support/scratch_directory.hpp"

namespace reliability {

namespace {

// Empty once the process is gone.
std::string proc_file(pid_t pid, const char* name) { return read_file("/proc/" + std::to_string(pid) + "/" + name); }

// A signal mask line of /proc/PID/status ("SigBlk:\t0000000000010000"), as bits.
std::uint64_t mask(const std::string& status, const std::string& field) {
    const std::size_t at = status.find("\n" + field + ":");
    if (at == std::string::npos) return 0;
    return std::stoull(status.substr(at + field.size() + 2), nullptr, 16);
}

}  // namespace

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

bool waits_in_system_call(pid_t pid, long number) {
    // "running", or the call's number and arguments: "0 0x0 0x7ffd... ...".
    std::istringstream call(proc_file(pid, "syscall"));
    std::string first;
    call >> first;
    return first == std::to_string(number);
}

bool signal_settled(pid_t pid, int signal) {
    const std::string status = proc_file(pid, "status");
    if (status.empty() || status.find("\nState:\tZ") != std::string::npos) return true;  // gone, or about to be
    const std::uint64_t bit = std::uint64_t{1} << (signal - 1);
    const bool pending = ((mask(status, "SigPnd") | mask(status, "ShdPnd")) & bit) != 0;
    const bool blocked = (mask(status, "SigBlk") & bit) != 0;
    return !pending || blocked;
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
