#pragma once
// Seeds chosen so that a given draw sees a given stepped seed.
#include <cstdint>

// The seed from which `steps` steps of the random source reach `stepped`. Steps can be
// undone because the multiplier is odd, hence invertible modulo 2^32.
inline std::uint32_t seed_before(std::uint32_t stepped, int steps = 1) {
    constexpr std::uint32_t kMultiplier = 134775813u;
    std::uint32_t inverse = kMultiplier;
    for (int i = 0; i < 5; ++i) inverse *= 2u - kMultiplier * inverse;
    for (int i = 0; i < steps; ++i) stepped = (stepped - 1u) * inverse;
    return stepped;
}

// Stepped seeds for which RANDOM_REAL returns exactly 1.0 and exactly 0.5.
constexpr std::uint32_t kSeedForOne = 0x80000000u, kSeedForHalf = 0x40000000u;
