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
//
// Experiments that end within a hundredth of a second would start from the same seed:
// so when the clock still reads what the previous call of this run read, or what
// another process took (see set_shared_readings), the call sleeps about a millisecond
// at a time until the reading moves on to one nobody took, calling `after_sleep` (when
// given) after each sleep, where the program acts on a break. A clock that stands still
// is taken as it is after RESEED_WAIT_SLEEPS sleeps without a move (about 30 ms), so a
// frozen clock gives the same seeds as without the wait. A clock that moves is waited
// for as long as others take its readings first: at most 100 starts a second in all.
void RESEED_FROM_CLOCK(void (*after_sleep)() = nullptr);

constexpr int RESEED_WAIT_SLEEPS = 30;
// A record of the readings held by another process for so many sleeps in a row (about a
// second) is not waited for any longer.
constexpr int RESEED_BUSY_SLEEPS = 1000;

struct time_of_day {
    int hour, minute, second, hundredths;
    bool operator==(const time_of_day&) const = default;
};

// The clock behind RESEED_FROM_CLOCK: local time, hundredths truncated. Tests swap it.
using clock_source = time_of_day (*)();
time_of_day local_time_of_day();
void set_clock_source(clock_source source);

// The seed of a reading, as RESEED_FROM_CLOCK sets it.
std::uint32_t seed_of_reading(const time_of_day& t);

// The readings that other processes have taken, kept where they all see them. A claim
// reads the clock while it holds the others off, and says what it found: a reading no
// process had taken, now recorded as taken (fresh); one taken already (taken); the
// record held by another process at that moment (busy, no reading); or no record to use
// (unusable, no reading).
enum class claim_outcome { fresh, taken, busy, unusable };
struct claimed_reading {
    claim_outcome outcome = claim_outcome::unusable;
    time_of_day reading{};
};
using reading_claim = claimed_reading (*)(clock_source clock);
// None (nullptr) at first: the readings of this process only.
void set_shared_readings(reading_claim claim);

// The short sleep of the wait (about a millisecond, cut short by a signal). Tests swap it.
using sleep_source = void (*)();
void sleep_a_millisecond();
void set_sleep_source(sleep_source source);

// Forgets the reading of the previous call, as at the start of a run.
void forget_previous_reading();

// Sees every draw (its kind and bound) when set; tests use it to check draw orders.
enum class draw_kind { integer, real };
using draw_observer = void (*)(draw_kind kind, std::uint16_t bound);
void set_draw_observer(draw_observer observer);

namespace random_detail {
extern draw_observer observer;
}

// The random source for a stretch of draws with no other use of RANDSEED in between
// (breeding a generation): the seed stays in a register instead of memory. It takes
// RANDSEED over, gives the same draws as RANDOM_INT and RANDOM_REAL (the observer sees
// each), and puts the seed back with put_back().
class seed_in_hand {
public:
    seed_in_hand() : seed_(RANDSEED) {}
    void put_back() const { RANDSEED = seed_; }

    std::uint16_t integer(std::uint16_t n) {
        if (random_detail::observer != nullptr) [[unlikely]]
            random_detail::observer(draw_kind::integer, n);
        const auto high = static_cast<std::uint16_t>(step() >> 16);
        return n == 0 ? std::uint16_t{0} : static_cast<std::uint16_t>(high % n);
    }
    // RANDOM_REAL's value, which is exact as a double.
    double real() {
        if (random_detail::observer != nullptr) [[unlikely]]
            random_detail::observer(draw_kind::real, 0);
        const auto as_signed = static_cast<std::int32_t>(step());
        const std::int64_t magnitude = as_signed < 0 ? -static_cast<std::int64_t>(as_signed) : as_signed;
        return static_cast<double>(magnitude) * 0x1p-31;
    }

private:
    std::uint32_t step() { return seed_ = seed_ * 134775813u + 1u; }
    std::uint32_t seed_;
};
