#pragma once
// Waiting on what a running child does: the reliability tests act at chosen moments of a run.
#include <sys/types.h>

#include <chrono>
#include <functional>

namespace reliability {

// Whether the process is waiting for a flock lock (from /proc/locks).
bool waits_for_a_lock(pid_t pid);

// Polls until the condition holds or the timeout passes; returns the last answer.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace reliability
