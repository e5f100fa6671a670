#pragma once
// Shared by the 10^7-case checks: how many cases, and the seeded generator whose draws are
// the same on every machine (one statement per draw, no evaluation order to depend on).
#include <cstdint>
#include <cstdlib>

namespace exhaustive {

// 10^7, divided by GADEMO_EXHAUSTIVE_SCALE when it is set above 1 (sanitizers, emulators).
inline long cases() {
    long n = 10'000'000;
    if (const char* scale = std::getenv("GADEMO_EXHAUSTIVE_SCALE")) {
        const long s = std::atol(scale);
        if (s > 1) n /= s;
    }
    return n;
}

class draws {
public:
    explicit draws(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint64_t below(std::uint64_t n) { return next() % n; }

private:
    std::uint64_t state_;
};

}  // namespace exhaustive
