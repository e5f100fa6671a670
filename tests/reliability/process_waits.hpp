#pragma once
// Waiting on what a running child does: the reliability tests act at chosen moments of a run.
#include <sys/types.h>

#include <chrono>
#include <functional>

namespace reliability {

// Whether the process is waiting for a flock lock (from /proc/locks).
bool waits_for_a_lock(pid_t pid);

// Whether the process sleeps inside the given system call (a SYS_ number, from /proc/PID/syscall).
// Under an emulator /proc shows the host's numbers: a test that uses it skips there
// (SKIP_UNDER_EMULATOR of support/emulator.hpp).
bool waits_in_system_call(pid_t pid, long number);

// Whether a signal sent to the process is no longer on its way: it has been delivered
// (or the process is gone), or the process holds it pending with the signal blocked.
bool signal_settled(pid_t pid, int signal);

// Polls until the condition holds or the timeout passes; returns the last answer.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace reliability
