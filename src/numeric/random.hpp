#pragma once
// The program's random source: a 32-bit linear congruential seed, stepped before
// every draw, reseeded from the time of day at the start of every experiment.
#include <cstdint>

#include "numeric/real.hpp"

extern std::uint32_t RANDSEED;

// Upper 16 bits of the stepped seed modulo n, both unsigned 16-bit: 0..n-1, or 0 when n is 0.
std::uint16_t RANDOM_INT(std::uint16_t n);

// |stepped seed as a signed 32-bit number| / 2^31: a multiple of 2^-31 in [0, 1], exact.
WORKING RANDOM_REAL();

// Low 16 bits = hour * 256 + minute, high 16 bits = second * 256 + hundredths.
void RESEED_FROM_CLOCK();

struct time_of_day {
    int hour, minute, second, hundredths;
};
// The clock behind RESEED_FROM_CLOCK: local time, hundredths truncated. Tests swap it.
using clock_source = time_of_day (*)();
time_of_day local_time_of_day();
void set_clock_source(clock_source source);

// Sees every draw (its kind and bound) when set; tests use it to check draw orders.
enum class draw_kind { integer, real };
using draw_observer = void (*)(draw_kind kind, std::uint16_t bound);
void set_draw_observer(draw_observer observer);
