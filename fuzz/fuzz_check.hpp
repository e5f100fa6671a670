#pragma once
// A failed property stops the fuzzer with the input that broke it.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "numeric/real.hpp"

#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

// Storing a working value beyond this magnitude is runtime error 205, which ends the process.
inline bool storable(WORKING x) { return std::isfinite(x) && std::fabs(x) < std::ldexp(1.0L, 127) - std::ldexp(1.0L, 86); }
