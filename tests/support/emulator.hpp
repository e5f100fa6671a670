#pragma once
// Whether the tests run under a user-mode emulator (the arm64 build under qemu on this
// machine). There the kernel sees the emulator's process, not the program's: /proc shows
// the host's system call numbers and the emulator's own signal handlers, and the
// emulator reserves the guest's whole address space at start, so a limit on it stops
// the emulator before the program runs. Tests that look at such process internals skip.
#include <gtest/gtest.h>

#ifdef GADEMO_UNDER_EMULATOR
inline constexpr bool under_emulator = true;
#else
inline constexpr bool under_emulator = false;
#endif

// Skips the current test under the emulator, saying what it cannot see there.
#define SKIP_UNDER_EMULATOR(what)                                           \
    do {                                                                    \
        if (under_emulator) GTEST_SKIP() << "under an emulator: " << what; \
    } while (false)
